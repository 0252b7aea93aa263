#include "soak_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../checker/frame/findings.h"
#include "../formatted_output.h"

namespace {

// The runs a kind lists in the summary before "…".
constexpr std::size_t listed_runs = 10;

template <typename item> bool make_room(item **items, std::size_t count, std::size_t *capacity)
{
    if (count < *capacity) {
        return true;
    }
    const std::size_t grown = *capacity == 0 ? 16 : *capacity * 2;
    auto *moved =
        static_cast<item *>(std::realloc(static_cast<void *>(*items), grown * sizeof(item)));
    if (moved == nullptr) {
        return false;
    }
    *items = moved;
    *capacity = grown;
    return true;
}

// The kind's place in the tally, added when new; false without memory.
bool find_kind(soak_tally *tally, const failure_text &text, std::size_t *index)
{
    for (std::size_t kind = 0; kind < tally->kind_count; ++kind) {
        if (std::strcmp(tally->kinds[kind].text.data(), text.data()) == 0) {
            *index = kind;
            return true;
        }
    }
    if (!make_room(&tally->kinds, tally->kind_count, &tally->kind_capacity)) {
        return false;
    }
    tally->kinds[tally->kind_count] = failure_kind{text, {}, 0, nullptr, 0, 0};
    *index = tally->kind_count++;
    return true;
}

int compare_seconds(const void *a, const void *b)
{
    const double first = *static_cast<const double *>(a);
    const double second = *static_cast<const double *>(b);
    return first < second ? -1 : first > second ? 1 : 0;
}

// The median and the longest time of a run; both 0 without runs.
void run_times(const soak_tally &tally, double *median, double *longest)
{
    *median = 0;
    *longest = 0;
    if (tally.record_count == 0) {
        return;
    }
    auto *seconds = static_cast<double *>(std::malloc(tally.record_count * sizeof(double)));
    if (seconds == nullptr) {
        return;
    }
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        seconds[index] = tally.records[index].seconds;
    }
    std::qsort(seconds, tally.record_count, sizeof(double), compare_seconds);
    const std::size_t middle = tally.record_count / 2;
    *median =
        tally.record_count % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    *longest = seconds[tally.record_count - 1];
    std::free(seconds);
}

// Whether the run's frame of the camera carried the verdict as a warning:
// a failing verdict is no warning.
bool warns(const run_record &record, std::size_t camera, const verdict_row &row)
{
    return !row.failing && record.checked[camera] && (record.verdicts[camera] & row.bit) != 0;
}

// The verdict words of a checked frame, as a JSON list; null for a frame not checked.
void print_json_verdicts(std::FILE *out, const run_record &record, std::size_t camera)
{
    if (!record.checked[camera]) {
        static_cast<void>(std::fputs("null", out));
        return;
    }
    const char *separator = "";
    static_cast<void>(std::fputc('[', out));
    for (const verdict_row &row : verdict_table) {
        if ((record.verdicts[camera] & row.bit) != 0) {
            print_to(out, "%s\"%s\"", separator, row.word);
            separator = ", ";
        }
    }
    static_cast<void>(std::fputc(']', out));
}

// A failure of the run as a JSON object: its kind, what it showed in this
// run in words ("detail") and each fact of it as a field of its own.
void print_json_failure(std::FILE *out, const run_outcome &outcome, std::size_t index)
{
    const failure_facts &facts = outcome.facts[index];
    static_cast<void>(std::fputs("{\"failure\": ", out));
    print_json_string(out, outcome.kinds[index].data());
    const char *detail = outcome.details[index].data();
    if (*detail != '\0') {
        static_cast<void>(std::fputs(", \"detail\": ", out));
        print_json_string(out, detail + (*detail == ' ' ? 1 : 0));
    }
    if (facts.has_status) {
        print_to(out, ", \"status\": %d", facts.status);
    }
    if (facts.signal != 0) {
        std::array<char, 16> name{};
        signal_name(facts.signal, &name);
        print_to(out, ", \"signal\": \"%s\"", name.data());
    }
    if (facts.call != nullptr) {
        print_to(out, ", \"call\": \"%s\"", facts.call);
    } else if (facts.names_call) {
        static_cast<void>(std::fputs(", \"call\": null", out));
    }
    if (facts.camera >= 0) {
        print_to(out, ", \"camera\": \"%s\"", camera_names[static_cast<std::size_t>(facts.camera)]);
    } else if (facts.names_call) {
        static_cast<void>(std::fputs(", \"camera\": null", out));
    }
    if (facts.has_result) {
        print_to(out, ", \"ret\": %d", facts.result);
    }
    if (facts.timeout_seconds != 0) {
        print_to(out, ", \"timeout_seconds\": %ld", facts.timeout_seconds);
    }
    if (facts.has_reason) {
        static_cast<void>(std::fputs(", \"reason\": ", out));
        print_json_string(out, outcome.reason.data());
    }
    if (facts.not_judged != 0) {
        const char *separator = "";
        static_cast<void>(std::fputs(", \"not_judged\": [", out));
        for (const verdict_row &row : verdict_table) {
            if ((facts.not_judged & row.bit) != 0) {
                print_to(out, "%s\"%s\"", separator, row.word);
                separator = ", ";
            }
        }
        static_cast<void>(std::fputc(']', out));
    }
    for (const verdict_row &row : verdict_table) {
        if (row.bit != facts.verdict) {
            continue;
        }
        print_to(out, ", \"verdict\": \"%s\"", row.word);
        // The verdict's fields as dual_mipi_min_check --json gives them.
        if (row.behaviour->json != nullptr && facts.camera >= 0) {
            row.behaviour->json(out, outcome.frames[static_cast<std::size_t>(facts.camera)].frame);
        }
    }
    static_cast<void>(std::fputc('}', out));
}

void print_json_run(std::FILE *out, const run_record &record)
{
    print_to(out, "{\"run\": %ld, \"started\": \"%s\", \"pass\": %s, ", record.run,
             record.started.data(), record.pass ? "true" : "false");
    if (record.exited) {
        print_to(out, "\"status\": %d, \"signal\": null, ", record.status);
    } else {
        std::array<char, 16> name{};
        signal_name(record.signal, &name);
        print_to(out, "\"status\": null, \"signal\": \"%s\", ", name.data());
    }
    print_to(out, "\"failures\": %s, \"after_killed_run\": %s, \"seconds\": %.2f, \"frames\": {",
             record.failures_json != nullptr ? record.failures_json : "[]",
             record.after_killed_run ? "true" : "false", record.seconds);
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out, "%s\"%s\": ", camera == 0 ? "" : ", ", camera_names[camera]);
        print_json_verdicts(out, record, camera);
    }
    static_cast<void>(std::fputs("}}", out));
}

} // namespace

run_record make_record(long run, const time_text &started, const capture_result &ended,
                       const run_outcome &outcome)
{
    run_record record{};
    record.run = run;
    record.started = started;
    record.pass = outcome.pass;
    record.after_killed_run = outcome.after_killed_run;
    // A run ended past its time limit counts as ended by the signal that ended it.
    record.exited = ended.exited;
    record.status = ended.status;
    record.signal = ended.signal;
    record.seconds = ended.seconds;
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        record.checked[camera] = outcome.frames[camera].checked;
        record.verdicts[camera] = outcome.frames[camera].frame.inspection.verdicts;
    }
    return record;
}

bool tally_run(soak_tally *tally, run_record record, const run_outcome &outcome)
{
    record.failures_json = nullptr;
    char *failures = nullptr;
    std::size_t failures_size = 0;
    std::FILE *listed =
        outcome.failure_count > 0 ? open_memstream(&failures, &failures_size) : nullptr;
    if (outcome.failure_count > 0 && listed == nullptr) {
        return false;
    }
    const char *separator = "[";
    bool counted_all = true;
    for (std::size_t index = 0; index < outcome.failure_count && counted_all; ++index) {
        std::size_t kind = 0;
        if (!find_kind(tally, outcome.kinds[index], &kind)) {
            counted_all = false;
            break;
        }
        failure_kind &counted = tally->kinds[kind];
        // Both frames unfilled is one run of each camera's kind; the same
        // kind twice in a run is one run of it.
        if (counted.run_count > 0 && counted.runs[counted.run_count - 1] == record.run) {
            continue;
        }
        if (!make_room(&counted.runs, counted.run_count, &counted.run_capacity)) {
            counted_all = false;
            break;
        }
        if (counted.run_count == 0) {
            counted.first_detail = outcome.details[index];
            counted.first_run = record.run;
        }
        counted.runs[counted.run_count++] = record.run;
        static_cast<void>(std::fputs(separator, listed));
        separator = ", ";
        print_json_failure(listed, outcome, index);
    }
    if (listed != nullptr) {
        static_cast<void>(std::fputc(']', listed));
        // The stream's end is its last chance to fail.
        counted_all = std::fclose(listed) == 0 && counted_all;
        if (!counted_all) {
            std::free(failures);
            return false;
        }
        record.failures_json = failures;
    }
    if (!make_room(&tally->records, tally->record_count, &tally->record_capacity)) {
        std::free(record.failures_json);
        return false;
    }
    tally->records[tally->record_count++] = record;
    tally->passed += record.pass ? 1 : 0;
    tally->failed += record.pass ? 0 : 1;
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const frame_result &frame = outcome.frames[camera];
        tally->frames_passed[camera] += frame.checked && frame_passes(frame.frame) ? 1 : 0;
        tally->frames_asked[camera] += frame.asked && !frame.lost ? 1 : 0;
        tally->frames_lost[camera] += frame.lost ? 1 : 0;
    }
    return true;
}

void free_tally(soak_tally *tally)
{
    for (std::size_t kind = 0; kind < tally->kind_count; ++kind) {
        std::free(tally->kinds[kind].runs);
    }
    for (std::size_t index = 0; index < tally->record_count; ++index) {
        std::free(tally->records[index].failures_json);
    }
    std::free(tally->kinds);
    std::free(tally->records);
    *tally = soak_tally{};
}

void log_run(std::FILE *log, const run_record &record, const run_outcome &outcome)
{
    print_to(log, "run %ld started %s, %.2f s: %s", record.run, record.started.data(),
             record.seconds, record.pass ? "pass" : "FAIL: ");
    for (std::size_t index = 0; index < outcome.failure_count; ++index) {
        print_to(log, "%s%s%s", index == 0 ? "" : "; ", outcome.kinds[index].data(),
                 outcome.details[index].data());
    }
    if (record.after_killed_run) {
        static_cast<void>(
            std::fputs(record.pass ? ", after a killed run" : "; after a killed run", log));
    }
    // Each warning of its frames, as the summary counts them.
    const char *before = "; warnings: ";
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        for (const verdict_row &row : verdict_table) {
            if (warns(record, camera, row)) {
                print_to(log, "%s%s %s", before, camera_names[camera], row.word);
                before = ", ";
            }
        }
    }
    static_cast<void>(std::fputc('\n', log));
    static_cast<void>(std::fflush(log));
}

void log_interrupted_run(std::FILE *log, long run, const time_text &started, int signal,
                         const char *call)
{
    std::array<char, 16> name{};
    signal_name(signal, &name);
    print_to(log, "run %ld started %s: interrupted by %s%s%s, not counted\n", run, started.data(),
             name.data(), call != nullptr ? " in " : "", call != nullptr ? call : "");
    static_cast<void>(std::fflush(log));
}

namespace {

// The runs that came after a run that was killed (a hang or a crash), whose
// cameras the library may not have let go: a fault there may be the
// killed run's.
void print_runs_after_killed(std::FILE *out, const soak_tally &tally)
{
    std::size_t count = 0;
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        count += tally.records[index].after_killed_run ? 1 : 0;
    }
    if (count == 0) {
        return;
    }
    print_to(out, "Runs after a killed run: %zu (", count);
    std::size_t listed = 0;
    for (std::size_t index = 0; index < tally.record_count && listed < listed_runs; ++index) {
        if (tally.records[index].after_killed_run) {
            print_to(out, "%s%ld", listed == 0 ? "" : ", ", tally.records[index].run);
            ++listed;
        }
    }
    if (count > listed) {
        print_to(out, ", and %zu more: soak.log has each", count - listed);
    }
    static_cast<void>(std::fputs(")\n", out));
}

// How many runs' frames of the camera carried the verdict as a warning.
long warned_runs(const soak_tally &tally, std::size_t camera, const verdict_row &row)
{
    long count = 0;
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        count += warns(tally.records[index], camera, row) ? 1 : 0;
    }
    return count;
}

// "Warnings: cam0 dark 3 runs; cam1 bright 1 run, near-identical 2 runs":
// a camera that drifts overnight shows here though its frames pass.
void print_warnings(std::FILE *out, const soak_tally &tally)
{
    const char *before_camera = "Warnings: ";
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const char *before_warning = " ";
        for (const verdict_row &row : verdict_table) {
            const long count = warned_runs(tally, camera, row);
            if (count == 0) {
                continue;
            }
            if (*before_warning == ' ') {
                print_to(out, "%s%s", before_camera, camera_names[camera]);
                before_camera = "; ";
            }
            print_to(out, "%s%s %ld run%s", before_warning, row.word, count, count == 1 ? "" : "s");
            before_warning = ", ";
        }
    }
    if (*before_camera == ';') {
        static_cast<void>(std::fputc('\n', out));
    }
}

} // namespace

void print_summary(std::FILE *out, const soak_tally &tally, const soak_ending &ending)
{
    const long runs = tally.passed + tally.failed;
    if (ending.interrupted_by != 0) {
        std::array<char, 16> name{};
        signal_name(ending.interrupted_by, &name);
        print_to(out, "Interrupted by %s", name.data());
        if (ending.interrupted_run != 0) {
            print_to(out, " in run %ld", ending.interrupted_run);
            if (ending.interrupted_in != nullptr) {
                print_to(out, ", in %s", ending.interrupted_in);
            }
            static_cast<void>(std::fputs(", which is not counted", out));
        }
        static_cast<void>(std::fputs(".\n", out));
    } else if (ending.failure_limit) {
        print_to(out, "Stopped after %ld failing runs (--max-failures).\n", tally.failed);
    }
    print_to(out, "%ld of %ld run%s passed, %ld failed (of %ld asked for), in %s\n", tally.passed,
             runs, runs == 1 ? "" : "s", tally.failed, ending.runs_asked, ending.directory);
    for (std::size_t kind = 0; kind < tally.kind_count; ++kind) {
        const failure_kind &counted = tally.kinds[kind];
        print_to(out, "  %s: %zu run%s (", counted.text.data(), counted.run_count,
                 counted.run_count == 1 ? "" : "s");
        for (std::size_t index = 0; index < counted.run_count && index < listed_runs; ++index) {
            print_to(out, "%s%ld", index == 0 ? "" : ", ", counted.runs[index]);
        }
        if (counted.run_count > listed_runs) {
            print_to(out, ", and %zu more: soak.log has each", counted.run_count - listed_runs);
        }
        static_cast<void>(std::fputc(')', out));
        // What the first of them showed: where it tore, which rows were
        // left unfilled.
        if (counted.first_detail[0] != '\0') {
            print_to(out, ", run %ld%s", counted.first_run, counted.first_detail.data());
        }
        static_cast<void>(std::fputc('\n', out));
    }
    // Of the frames asked for: a frame lost to the other camera's hang, or
    // never asked for after a failed open, is no frame that failed.
    static_cast<void>(std::fputs("Frames passed:", out));
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out, "%s %s %ld of %ld", camera == 0 ? "" : ",", camera_names[camera],
                 tally.frames_passed[camera], tally.frames_asked[camera]);
        const long lost = tally.frames_lost[camera];
        const long not_asked = runs - tally.frames_asked[camera] - lost;
        if (not_asked > 0) {
            print_to(out, " (%ld not asked", not_asked);
        }
        if (lost > 0) {
            print_to(out, "%s%ld grabbed but not saved in %s", not_asked > 0 ? ", " : " (", lost,
                     lost == 1 ? "a killed run" : "killed runs");
        }
        if (not_asked > 0 || lost > 0) {
            static_cast<void>(std::fputc(')', out));
        }
    }
    double median = 0;
    double longest = 0;
    run_times(tally, &median, &longest);
    print_to(out, "\nTime of a run: median %.2f s, longest %.2f s\n", median, longest);
    print_warnings(out, tally);
    print_runs_after_killed(out, tally);
    print_to(out, "From %s to %s: %ldh %02ldm %02lds\n", ending.started.data(), ending.ended.data(),
             ending.seconds / 3600, ending.seconds / 60 % 60, ending.seconds % 60);
}

void print_json(std::FILE *out, const soak_tally &tally, const soak_ending &ending)
{
    static_cast<void>(std::fputs("{\"runs\": [", out));
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        static_cast<void>(std::fputs(index == 0 ? "\n  " : ",\n  ", out));
        print_json_run(out, tally.records[index]);
    }
    const long runs = tally.passed + tally.failed;
    print_to(out,
             "],\n \"runs_asked\": %ld, \"passed\": %ld, \"failed\": %ld, "
             "\"max_failures_reached\": %s,\n \"cameras\": {",
             ending.runs_asked, tally.passed, tally.failed,
             ending.failure_limit ? "true" : "false");
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out,
                 "%s\"%s\": {\"passed\": %ld, \"asked\": %ld, \"not_asked\": %ld, "
                 "\"grabbed_not_saved\": %ld}",
                 camera == 0 ? "" : ",\n             ", camera_names[camera],
                 tally.frames_passed[camera], tally.frames_asked[camera],
                 runs - tally.frames_asked[camera] - tally.frames_lost[camera],
                 tally.frames_lost[camera]);
    }
    double median = 0;
    double longest = 0;
    run_times(tally, &median, &longest);
    print_to(out, "},\n \"seconds\": {\"median\": %.2f, \"max\": %.2f},\n \"failures\": [", median,
             longest);
    for (std::size_t kind = 0; kind < tally.kind_count; ++kind) {
        const failure_kind &counted = tally.kinds[kind];
        static_cast<void>(
            std::fputs(kind == 0 ? "\n  {\"failure\": " : ",\n  {\"failure\": ", out));
        print_json_string(out, counted.text.data());
        static_cast<void>(std::fputs(", \"runs\": [", out));
        for (std::size_t index = 0; index < counted.run_count; ++index) {
            print_to(out, "%s%ld", index == 0 ? "" : ", ", counted.runs[index]);
        }
        static_cast<void>(std::fputs("]}", out));
    }
    static_cast<void>(std::fputs("],\n \"warnings\": {", out));
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out, "%s\"%s\": {", camera == 0 ? "" : ", ", camera_names[camera]);
        const char *separator = "";
        for (const verdict_row &row : verdict_table) {
            const long count = warned_runs(tally, camera, row);
            if (count != 0) {
                print_to(out, "%s\"%s\": %ld", separator, row.word, count);
                separator = ", ";
            }
        }
        static_cast<void>(std::fputc('}', out));
    }
    print_to(out, "},\n \"started\": \"%s\", \"ended\": \"%s\", \"seconds_in_all\": %ld,",
             ending.started.data(), ending.ended.data(), ending.seconds);
    static_cast<void>(std::fputs("\n \"interrupted_by\": ", out));
    if (ending.interrupted_by != 0) {
        std::array<char, 16> name{};
        signal_name(ending.interrupted_by, &name);
        print_to(out, "\"%s\"", name.data());
    } else {
        static_cast<void>(std::fputs("null", out));
    }
    static_cast<void>(std::fputs(", \"interrupted_in\": ", out));
    if (ending.interrupted_in != nullptr) {
        print_to(out, "\"%s\"", ending.interrupted_in);
    } else {
        static_cast<void>(std::fputs("null", out));
    }
    if (ending.interrupted_run != 0) {
        print_to(out, ", \"interrupted_run\": %ld", ending.interrupted_run);
    } else {
        static_cast<void>(std::fputs(", \"interrupted_run\": null", out));
    }
    static_cast<void>(std::fputs(",\n \"directory\": ", out));
    // The one text not of the soak's own making.
    print_json_string(out, ending.directory);
    static_cast<void>(std::fputs("}\n", out));
}
