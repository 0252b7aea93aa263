/*
 * Turns what came of a soak's run into a record, writes that record as a line of JSON and reads it
 * back, counts records into a tally, and prints the log lines, the summary and the final JSON. A
 * fresh run goes through make_record and record_line; read_record takes such a line apart for
 * tally_run, so a field printed and its reader must change together. The tally owns its lists and
 * the records' failures text until free_tally. Lists and boot counts compare neighbours alone, so
 * records must be tallied in run order.
 */
#include "soak_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "../checker/frame/findings.h"
#include "../formatted_output.h"
#include "json_reading.h"

namespace {

// The runs a kind lists in the summary before "…".
constexpr std::size_t listed_runs = 10;

// The words soak.jsonl counts each frame by, in frame_count's order.
constexpr std::array<const char *, 4> frame_count_words = {"passed", "failed", "lost", "not asked"};

// Room for one more item in a list that doubles as it fills: 16, 32, 64 and so on. On false the
// list, its count and its capacity are as they were, so the caller can still read and free it.
// realloc moves the items as raw bytes, so an item must be of a type that can be copied that way.
template <typename item> bool make_room(item **items, std::size_t count, std::size_t *capacity)
{
    if (count < *capacity) {
        return true;
    }
    const std::size_t grown = *capacity == 0 ? 16 : *capacity * 2;
    // An empty list is a null pointer, which realloc takes as a plain allocation; this is why a
    // zeroed tally needs no other setup.
    auto *moved =
        static_cast<item *>(std::realloc(static_cast<void *>(*items), grown * sizeof(item)));
    // The result is kept apart from *items until it is known to be good: a failed realloc leaves
    // the old block alive, and overwriting the pointer would lose it.
    if (moved == nullptr) {
        return false;
    }
    *items = moved;
    *capacity = grown;
    return true;
}

// value added to a list that keeps each value once, in order; false without memory.
bool add_once(long **values, std::size_t *count, std::size_t *capacity, long value)
{
    // The last value alone is compared, so equal values must come one after another: 3, 3, 4 is
    // kept as 3, 4, but 3, 4, 3 would hold 3 twice.
    if (*count > 0 && (*values)[*count - 1] == value) {
        return true;
    }
    if (!make_room(values, *count, capacity)) {
        return false;
    }
    (*values)[(*count)++] = value;
    return true;
}

// The kind's place in the tally, added when new; false without memory.
bool find_kind(soak_tally *tally, const failure_text &text, std::size_t *index)
{
    // Kinds are told apart by their text alone and stay in the order they first came up, which is
    // also the order they are printed in.
    for (std::size_t kind = 0; kind < tally->kind_count; ++kind) {
        if (std::strcmp(tally->kinds[kind].text.data(), text.data()) == 0) {
            *index = kind;
            return true;
        }
    }
    // The place goes back as an index and not as a pointer, since growing the list may move the
    // kinds already in it.
    if (!make_room(&tally->kinds, tally->kind_count, &tally->kind_capacity)) {
        return false;
    }
    // A new kind has no runs yet: tally_run takes a run_count of 0 as the sign that its run is the
    // first to show the kind, and the null lists are what make_room grows from.
    tally->kinds[tally->kind_count] = failure_kind{text, {}, 0, 0, nullptr, 0, 0, nullptr, 0, 0};
    *index = tally->kind_count++;
    return true;
}

int compare_seconds(const void *a, const void *b)
{
    const double first = *static_cast<const double *>(a);
    const double second = *static_cast<const double *>(b);
    return first < second ? -1 : first > second ? 1 : 0;
}

// The shortest, median and longest of some seconds; all 0 without any.
struct spread {
    // How many values were taken in. 0 also stands for no memory, so a printer that must not show
    // 0.00 for a time nobody measured looks here first.
    std::size_t count;
    double shortest;
    double median;
    double longest;
};

// The spread of what seconds_of gives of the records it gives one of (>= 0).
template <typename choice> spread spread_of(const soak_tally &tally, choice seconds_of)
{
    spread found{};
    if (tally.record_count == 0) {
        return found;
    }
    auto *seconds = static_cast<double *>(std::malloc(tally.record_count * sizeof(double)));
    if (seconds == nullptr) {
        return found;
    }
    std::size_t count = 0;
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        const double value = seconds_of(tally.records[index]);
        // A chooser leaves a record out by giving a value below 0. The buffer has room for one
        // value of each record, so count cannot run past it.
        if (value >= 0) {
            seconds[count++] = value;
        }
    }
    if (count > 0) {
        std::qsort(seconds, count, sizeof(double), compare_seconds);
        // An odd count has its median in the middle, an even one halfway between the two middle
        // values: for 1, 2, 4, 9 middle is 2, and (2 + 4) / 2 gives 3.
        const std::size_t middle = count / 2;
        found = {count, seconds[0],
                 count % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2,
                 seconds[count - 1]};
    }
    std::free(seconds);
    return found;
}

// The median and the longest time of a run, of the runs that ended: a run
// cut short has no time.
spread run_times(const soak_tally &tally)
{
    return spread_of(
        tally, [](const run_record &record) { return record.cut_short ? -1.0 : record.seconds; });
}

// The seconds from boot to a passing capture.
spread boot_times(const soak_tally &tally)
{
    // A failing run is left out by the -1, and so is a passing one whose time from boot is
    // unknown, since its seconds_from_boot is -1 already.
    return spread_of(tally, [](const run_record &record) {
        return record.pass ? record.seconds_from_boot : -1.0;
    });
}

// Whether the run's frame of the camera carried the verdict as a warning:
// a failing verdict is no warning.
bool warns(const run_record &record, std::size_t camera, const verdict_row &row)
{
    // checked has to be asked too: make_record copies the verdict bits whether or not the frame
    // was checked, and those of an unchecked frame must not count.
    return !row.failing && record.checked[camera] && (record.verdicts[camera] & row.bit) != 0;
}

// What names a run in the summary: its number, or in a boot soak its boot's.
long name_of(const soak_tally &tally, const run_record &record)
{
    return tally.boot_soak ? record.boot : record.run;
}

// The word that goes with a count: 1 run, 0 runs, 2 boots.
const char *unit_of(const soak_tally &tally, long count)
{
    if (tally.boot_soak) {
        return count == 1 ? "boot" : "boots";
    }
    return count == 1 ? "run" : "runs";
}

// How many runs, or in a boot soak boots, had a record that counts: the
// runs of a boot lie together.
template <typename choice> long count_named(const soak_tally &tally, choice counts)
{
    // What is compared is the last name counted, not the last record seen: boot 5 with a failing,
    // a passing and a failing run is one failed boot, and failing runs in boots 5, 5 and 6 make
    // two. In a plain soak the name is the run's own number, so this counts runs.
    long count = 0;
    long last_counted = 0;
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        const run_record &record = tally.records[index];
        // With nothing counted yet last_counted holds no name, so the first match goes through
        // without being compared to it.
        if (counts(record) && (count == 0 || name_of(tally, record) != last_counted)) {
            ++count;
            last_counted = name_of(tally, record);
        }
    }
    return count;
}

// The verdict words of a checked frame, as a JSON list; null for a frame not checked.
void print_json_verdicts(std::FILE *out, const run_record &record, std::size_t camera)
{
    // null and [] differ: an empty list is a checked frame without verdicts. read_frames sets
    // checked from this difference alone.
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
        // A detail carries the space that sets it off from its kind in soak.log. The JSON leaves
        // that space out, and read_failures puts it back.
        print_json_string(out, detail + (*detail == ' ' ? 1 : 0));
    }
    // The status has a flag of its own because 0 is a real exit status. The signal needs none, as
    // 0 is no signal.
    if (facts.has_status) {
        print_to(out, ", \"status\": %d", facts.status);
    }
    if (facts.signal != 0) {
        std::array<char, 16> name{};
        signal_name(facts.signal, &name);
        print_to(out, ", \"signal\": \"%s\"", name.data());
    }
    // Where the failure is of a sort that names a call, an unknown call is written as null; for
    // the others the field is left out. The camera below follows the same rule, with a negative
    // number for none.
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
    // The set of bits is spelled out in words, in the verdict table's order, so that a reader of
    // the JSON needs no knowledge of the bits.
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
        // Compared as a whole and not as a mask: this field names one verdict, where not_judged
        // above is a set of them.
        if (row.bit != facts.verdict) {
            continue;
        }
        print_to(out, ", \"verdict\": \"%s\"", row.word);
        // The verdict's fields as dual_mipi_min_check --json gives them.
        if (row.behaviour->json != nullptr && facts.camera >= 0) {
            // The row's own printer adds its fields while the object is still open. It works from
            // the camera's frame, so a failure without a camera gets the verdict's word alone.
            row.behaviour->json(out, outcome.frames[static_cast<std::size_t>(facts.camera)].frame);
        }
    }
    static_cast<void>(std::fputc('}', out));
}

// The run as the JSON lists it; with counts, its line in soak.jsonl, which
// adds what the summary counts of it beyond that.
void print_json_run(std::FILE *out, const run_record &record, bool counts)
{
    // The field names and the places where null may stand are what read_record and its helpers
    // expect. A change here without one there makes lines in soak.jsonl unreadable.
    print_to(out, "{\"run\": %ld, ", record.run);
    // Boot 0 marks a run of a plain soak, whose line has none of these fields; read_boot takes a
    // missing "boot" in the same sense.
    if (record.boot != 0) {
        print_to(out, "\"boot\": %ld, \"boot_id\": \"%s\", \"seconds_from_boot\": ", record.boot,
                 record.boot_id.data());
        if (record.seconds_from_boot >= 0) {
            print_to(out, "%.2f, ", record.seconds_from_boot);
        } else {
            static_cast<void>(std::fputs("null, ", out));
        }
    }
    print_to(out, "\"started\": \"%s\", \"pass\": %s, ", record.started.data(),
             record.pass ? "true" : "false");
    // The cut short run must be tested first: its record has exited false and signal 0, so the
    // last branch would give it a signal that it never got.
    if (record.cut_short) {
        static_cast<void>(std::fputs("\"status\": null, \"signal\": null, ", out));
    } else if (record.exited) {
        print_to(out, "\"status\": %d, \"signal\": null, ", record.status);
    } else {
        std::array<char, 16> name{};
        signal_name(record.signal, &name);
        print_to(out, "\"status\": null, \"signal\": \"%s\", ", name.data());
    }
    // failures_json is JSON text already and goes in as it stands, without quoting. A null pointer
    // means no failures and prints as an empty list.
    print_to(out, "\"failures\": %s, \"after_killed_run\": %s, \"seconds\": ",
             record.failures_json != nullptr ? record.failures_json : "[]",
             record.after_killed_run ? "true" : "false");
    if (record.cut_short) {
        static_cast<void>(std::fputs("null", out));
    } else {
        // Two decimals are kept, so a record read back can differ a little from the one written:
        // 12.3456 comes back as 12.35.
        print_to(out, "%.2f", record.seconds);
    }
    static_cast<void>(std::fputs(", \"frames\": {", out));
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out, "%s\"%s\": ", camera == 0 ? "" : ", ", camera_names[camera]);
        print_json_verdicts(out, record, camera);
    }
    static_cast<void>(std::fputc('}', out));
    if (counts) {
        // Neither field can be worked out from those above. A frame shown as null may be lost, not
        // asked for or failed, and a run that passed its time limit but still exited has a status
        // and yet counts as killed.
        print_to(out, ", \"killed\": %s, \"counted\": {", record.killed ? "true" : "false");
        for (std::size_t camera = 0; camera < camera_count; ++camera) {
            // The enum's value is the index into the words, so frame_count and frame_count_words
            // must keep the same order.
            print_to(out, "%s\"%s\": \"%s\"", camera == 0 ? "" : ", ", camera_names[camera],
                     frame_count_words[static_cast<std::size_t>(record.frames[camera])]);
        }
        static_cast<void>(std::fputc('}', out));
        // Written just when true; read_record takes a line without it as a run that was not cut
        // short.
        if (record.cut_short) {
            static_cast<void>(std::fputs(", \"cut_short\": true", out));
        }
    }
    static_cast<void>(std::fputc('}', out));
}

// The failures of the run as the JSON lists them.
void print_json_failures(std::FILE *out, const run_outcome &outcome)
{
    static_cast<void>(std::fputc('[', out));
    for (std::size_t index = 0; index < outcome.failure_count; ++index) {
        // The same kind twice in a run is listed once, as it is counted.
        bool listed = false;
        for (std::size_t before = 0; before < index && !listed; ++before) {
            // Each kind is held against those before it: A, A, B is written as A, B, with the
            // detail and facts of the first A.
            listed = std::strcmp(outcome.kinds[before].data(), outcome.kinds[index].data()) == 0;
        }
        if (!listed) {
            // The first failure has none before it and so is always listed. That is why the comma
            // can go by index, even where one in between was skipped.
            static_cast<void>(std::fputs(index == 0 ? "" : ", ", out));
            print_json_failure(out, outcome, index);
        }
    }
    static_cast<void>(std::fputc(']', out));
}

// Reading a record back: each field that the summary counts.
bool read_text(json_text line, const char *name, char *text, std::size_t size)
{
    json_text value{};
    return json_member(line, name, &value) && json_string(value, text, size);
}

// False where the field is missing as well as where it is no whole number. The range is left to
// the caller, as with the 0 to 255 of an exit status in read_ending.
bool read_whole(json_text line, const char *name, long *number)
{
    json_text value{};
    return json_member(line, name, &value) && json_whole_number(value, number);
}

// Like read_whole, for true or false: a missing field is a failure and not taken as false. For
// "cut_short", which may be missing, read_record does its own reading.
bool read_truth(json_text line, const char *name, bool *truth)
{
    json_text value{};
    return json_member(line, name, &value) && json_truth(value, truth);
}

// A number, or null for none: none is -1.
bool read_seconds(json_text line, const char *name, double *seconds)
{
    json_text value{};
    if (!json_member(line, name, &value)) {
        return false;
    }
    *seconds = -1;
    // A null leaves the -1 set above. A number below 0 is refused, so -1 can mean nothing but null
    // to the caller.
    return json_is_null(value) || (json_number(value, seconds) && *seconds >= 0);
}

// Takes the ending from two fields: a status with a null signal, a signal with a null status, or
// both null for a run cut short. Other mixtures are refused. record->cut_short must be set before
// the call, since it decides which of these is allowed.
bool read_ending(json_text line, run_record *record)
{
    json_text status{};
    json_text signal{};
    if (!json_member(line, "status", &status) || !json_member(line, "signal", &signal)) {
        return false;
    }
    long number = 0;
    std::array<char, 16> name{};
    if (record->cut_short) {
        return json_is_null(status) && json_is_null(signal);
    }
    if (json_is_null(signal)) {
        record->exited = true;
        // An exit status fits in one byte, so a number outside 0 to 255 is none.
        if (!json_whole_number(status, &number) || number < 0 || number > 255) {
            return false;
        }
        record->status = static_cast<int>(number);
        return true;
    }
    // The signal is kept by name in the line and turned back into its number here. A value that is
    // no string becomes 0, which the next line refuses.
    record->signal = json_string(signal, name.data(), name.size()) ? signal_number(name.data()) : 0;
    return json_is_null(status) && record->signal != 0;
}

// Fills each camera's checked, verdicts and frames from two fields: "frames" has the verdict
// words, "counted" the word the frame is counted by. The record's verdicts must be 0 at the start,
// since the words' bits are added to what is there.
bool read_frames(json_text line, run_record *record)
{
    json_text frames{};
    json_text counted{};
    if (!json_member(line, "frames", &frames) || !json_member(line, "counted", &counted)) {
        return false;
    }
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        json_text verdicts{};
        if (!json_member(frames, camera_names[camera], &verdicts)) {
            return false;
        }
        // With null there is no list to walk, and the loop below is passed over.
        record->checked[camera] = !json_is_null(verdicts);
        const char *at = nullptr;
        json_text word{};
        std::array<char, 32> text{};
        while (record->checked[camera] && json_next_element(verdicts, &at, &word)) {
            if (!json_string(word, text.data(), text.size())) {
                return false;
            }
            for (const verdict_row &row : verdict_table) {
                // A word that the table does not have adds no bit, and the line is still taken. An
                // unknown word under "counted" refuses the line, because the frame could not be
                // counted without it.
                record->verdicts[camera] |= std::strcmp(row.word, text.data()) == 0 ? row.bit : 0U;
            }
        }
        if (!read_text(counted, camera_names[camera], text.data(), text.size())) {
            return false;
        }
        bool known = false;
        for (std::size_t count = 0; count < frame_count_words.size(); ++count) {
            if (std::strcmp(frame_count_words[count], text.data()) == 0) {
                // The way back from print_json_run: the word's place in the list is the enum's
                // value.
                record->frames[camera] = static_cast<frame_count>(count);
                known = true;
            }
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

// The failures' kinds and details, and their JSON as it stands.
bool read_failures(json_text line, run_record *record, run_failures *failures)
{
    json_text list{};
    if (!json_member(line, "failures", &list) || *list.begin != '[') {
        return false;
    }
    const char *at = nullptr;
    json_text failure{};
    while (json_next_element(list, &at, &failure)) {
        // The arrays hold max_run_failures entries. A line with one more is refused before
        // anything is written past their end.
        if (failures->count == max_run_failures) {
            return false;
        }
        failure_text &kind = failures->kinds[failures->count];
        failure_text &detail = failures->details[failures->count];
        json_text shown{};
        if (!read_text(failure, "failure", kind.data(), kind.size())) {
            return false;
        }
        // The JSON gives a detail without soak.log's space before it.
        detail[0] = '\0';
        if (json_member(failure, "detail", &shown)) {
            detail[0] = ' ';
            // The space has taken the first byte, so one less is left for the text. "in row 5" is
            // kept as " in row 5", ready for log_run, which puts nothing between a kind and its
            // detail.
            if (!json_string(shown, detail.data() + 1, detail.size() - 1)) {
                return false;
            }
        }
        ++failures->count;
    }
    // The list is copied with a null byte at its end, since in the line more text follows it and
    // print_json_run needs a string of its own. Without failures the pointer stays null. This
    // comes after the checks, so a false return leaves nothing allocated.
    if (failures->count > 0) {
        const auto length = static_cast<std::size_t>(list.end - list.begin);
        record->failures_json = static_cast<char *>(std::malloc(length + 1));
        if (record->failures_json == nullptr) {
            return false;
        }
        std::memcpy(record->failures_json, list.begin, length);
        record->failures_json[length] = '\0';
    }
    return true;
}

// A line without "boot" is a plain soak's and is taken, with the record's boot left at 0. With
// "boot" there, its id and its seconds must be there too, and the number must be above 0, since 0
// means no boot wherever a record is printed or counted.
bool read_boot(json_text line, run_record *record)
{
    json_text boot{};
    if (!json_member(line, "boot", &boot)) {
        return true;
    }
    return json_whole_number(boot, &record->boot) && record->boot > 0 &&
           read_text(line, "boot_id", record->boot_id.data(), record->boot_id.size()) &&
           read_seconds(line, "seconds_from_boot", &record->seconds_from_boot);
}

// The line that sync_line ends, on disk before the soak goes on: a power
// cut loses at most the run it cut.
void sync_line(std::FILE *log)
{
    // The order matters: fflush hands the stream's buffer to the system and fsync puts what the
    // system holds on disk. An fsync first would miss the line still in the buffer.
    static_cast<void>(std::fflush(log));
    const int descriptor = fileno(log);
    // A stream with no file behind it has no descriptor to sync, and is flushed alone.
    if (descriptor >= 0) {
        static_cast<void>(fsync(descriptor));
    }
}

// "run 3" or, in a boot soak, "boot 17".
void print_run_name(std::FILE *out, long run, long boot)
{
    if (boot != 0) {
        print_to(out, "boot %ld", boot);
    } else {
        print_to(out, "run %ld", run);
    }
}

} // namespace

// The record of a run that came to an end: how it ended is taken from ended, how it was judged
// from outcome. boot stays 0 and failures_json null, as nothing here knows of either.
run_record make_record(long run, const time_text &started, const capture_result &ended,
                       const run_outcome &outcome)
{
    run_record record{};
    record.run = run;
    record.started = started;
    record.pass = outcome.pass;
    record.after_killed_run = outcome.after_killed_run;
    // Wider than ended by a signal: a run past its time limit counts as killed even if it then
    // exited with a status.
    record.killed = !ended.exited || ended.timed_out;
    // A run ended past its time limit counts as ended by the signal that ended it.
    record.exited = ended.exited;
    record.status = ended.status;
    record.signal = ended.signal;
    record.seconds = ended.seconds;
    // -1 is unknown. A 0 left here would be printed and counted as a time.
    record.seconds_from_boot = -1;
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const frame_result &frame = outcome.frames[camera];
        record.checked[camera] = frame.checked;
        record.verdicts[camera] = frame.frame.inspection.verdicts;
        // The first that fits counts, in this order: a lost frame is lost whatever else is known
        // of it, and one not asked for is no failure. One asked for but not checked is failed, and
        // frame_passes is put to a checked frame alone.
        record.frames[camera] = frame.lost     ? frame_count::lost
                                : !frame.asked ? frame_count::not_asked
                                : frame.checked && frame_passes(frame.frame) ? frame_count::passed
                                                                             : frame_count::failed;
    }
    return record;
}

// A run with no known ending: exited and pass are false, so tally_run counts it among the failed,
// and cut_short keeps its 0 seconds out of the times.
run_record cut_short_record(long run, const time_text &started, bool after_killed_run)
{
    run_record record{};
    record.run = run;
    record.started = started;
    record.cut_short = true;
    record.after_killed_run = after_killed_run;
    record.seconds_from_boot = -1;
    // Nothing is known of the frames, so they count neither as asked for nor as lost, and do not
    // lower a camera's share of frames passed.
    record.frames = {frame_count::not_asked, frame_count::not_asked};
    return record;
}

// The outcome that goes with cut_short_record. Its one fixed kind gathers such runs under a single
// entry in the summary.
run_outcome cut_short_outcome()
{
    // Made each time: a function's static would need the C++ runtime's
    // guard.
    run_outcome outcome{};
    outcome.failure_count = 1;
    static_cast<void>(std::snprintf(outcome.kinds[0].data(), outcome.kinds[0].size(), "cut short"));
    // A zeroed fact would name camera 0, so none must be set by hand. The failure then prints as
    // {"failure": "cut short"} with no other field.
    outcome.facts[0].camera = -1;
    return outcome;
}

// The run's line for soak.jsonl with its newline, in memory that the caller frees; null where
// there was not enough of it. The failures are printed to a text of their own first, because
// print_json_run takes them ready made from the record.
char *record_line(const run_record &record, const run_outcome &outcome)
{
    char *failures = nullptr;
    std::size_t failures_size = 0;
    std::FILE *listed = open_memstream(&failures, &failures_size);
    if (listed == nullptr) {
        return nullptr;
    }
    print_json_failures(listed, outcome);
    // The buffer is complete once the stream is closed, so it is not used before. It is ours to
    // free even where closing failed.
    if (std::fclose(listed) != 0) {
        std::free(failures);
        return nullptr;
    }
    // A copy, so that the caller's record is left alone. It borrows the failures text just while
    // the line is printed, which is why that text is freed after and not before.
    run_record with_failures = record;
    with_failures.failures_json = outcome.failure_count > 0 ? failures : nullptr;
    char *line = nullptr;
    std::size_t line_size = 0;
    std::FILE *out = open_memstream(&line, &line_size);
    if (out != nullptr) {
        print_json_run(out, with_failures, true);
        static_cast<void>(std::fputc('\n', out));
        // A failed close may mean a line cut off in the middle, so the line is dropped and null
        // returned.
        if (std::fclose(out) != 0) {
            std::free(line);
            line = nullptr;
        }
    }
    std::free(failures);
    return line;
}

// Takes one line apart, overwriting record and failures. On true record->failures_json, if not
// null, is the caller's to free or to hand to tally_run; on false the record holds no memory,
// though other fields may be half filled.
bool read_record(const char *line, std::size_t length, run_record *record, run_failures *failures)
{
    *record = run_record{};
    record->seconds_from_boot = -1;
    failures->count = 0;
    json_text whole{};
    // None of these readers leaves memory in the record, so a false return here has nothing to
    // free. read_failures, which does allocate, is kept for last.
    if (!json_whole(line, line + length, &whole) || !read_whole(whole, "run", &record->run) ||
        record->run < 1 ||
        !read_text(whole, "started", record->started.data(), record->started.size()) ||
        !read_truth(whole, "pass", &record->pass) ||
        !read_truth(whole, "after_killed_run", &record->after_killed_run) ||
        !read_truth(whole, "killed", &record->killed) ||
        !read_seconds(whole, "seconds", &record->seconds) || !read_frames(whole, record) ||
        !read_boot(whole, record)) {
        return false;
    }
    json_text cut{};
    // This has to be settled before the two checks below, which both depend on it. A missing or
    // unreadable field counts as not cut short.
    record->cut_short = json_member(whole, "cut_short", &cut) &&
                        json_truth(cut, &record->cut_short) && record->cut_short;
    // read_seconds let a null through as -1. That is right for a run cut short; any other must
    // have its time.
    if (!record->cut_short && record->seconds < 0) {
        return false;
    }
    if (!read_ending(whole, record) || !read_failures(whole, record, failures)) {
        std::free(record->failures_json);
        record->failures_json = nullptr;
        return false;
    }
    return true;
}

// Counts one run and takes over its failures_json: on true the tally owns it, on false it has been
// freed here. Either way the caller must not free it or use it again.
bool tally_run(soak_tally *tally, run_record record, const run_failures &failures)
{
    for (std::size_t index = 0; index < failures.count; ++index) {
        std::size_t kind = 0;
        if (!find_kind(tally, failures.kinds[index], &kind)) {
            std::free(record.failures_json);
            return false;
        }
        // This reference holds to the end of the pass, since add_once grows the kind's own lists
        // and not the list of kinds. The next find_kind may move the kinds, so it is taken anew
        // each time.
        failure_kind &counted = tally->kinds[kind];
        // Both frames unfilled is one run of each camera's kind; the same
        // kind twice in a run is one run of it.
        if (counted.run_count == 0) {
            // This must come before add_once, which ends the kind's count of 0. Later runs of the
            // kind leave the first detail as it is.
            counted.first_detail = failures.details[index];
            counted.first_run = record.run;
            counted.first_boot = record.boot;
        }
        // Run 7 in boot 3 with the kinds A, B, A puts 7 once under A and once under B. If run 8 in
        // the same boot shows A again, A then has the runs 7, 8 and the one boot 3.
        if (!add_once(&counted.runs, &counted.run_count, &counted.run_capacity, record.run) ||
            (record.boot != 0 &&
             !add_once(&counted.boots, &counted.boot_count, &counted.boot_capacity, record.boot))) {
            std::free(record.failures_json);
            return false;
        }
    }
    // The last step that can fail. The totals below change only once the record has its place, so
    // passed plus failed is the number of records.
    if (!make_room(&tally->records, tally->record_count, &tally->record_capacity)) {
        std::free(record.failures_json);
        return false;
    }
    tally->records[tally->record_count++] = record;
    tally->passed += record.pass ? 1 : 0;
    tally->failed += record.pass ? 0 : 1;
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const frame_count count = record.frames[camera];
        tally->frames_passed[camera] += count == frame_count::passed ? 1 : 0;
        // Asked takes in just passed and failed. Lost frames have their own count, and the
        // printers get those not asked for as runs minus asked minus lost.
        tally->frames_asked[camera] +=
            count == frame_count::passed || count == frame_count::failed ? 1 : 0;
        tally->frames_lost[camera] += count == frame_count::lost ? 1 : 0;
    }
    return true;
}

// Frees what the kinds and records point to before the arrays that hold them. The tally is then
// empty again, so it can be filled anew or freed twice without harm.
void free_tally(soak_tally *tally)
{
    for (std::size_t kind = 0; kind < tally->kind_count; ++kind) {
        std::free(tally->kinds[kind].runs);
        std::free(tally->kinds[kind].boots);
    }
    for (std::size_t index = 0; index < tally->record_count; ++index) {
        std::free(tally->records[index].failures_json);
    }
    std::free(tally->kinds);
    std::free(tally->records);
    *tally = soak_tally{};
}

// One line of soak.log, as in "run 3 started TIME, 12.34 s: FAIL: KIND DETAIL; KIND; after a
// killed run". An unknown time from boot and the time of a run cut short are left out, not printed
// as 0.
void log_run(std::FILE *log, const run_record &record, const run_outcome &outcome)
{
    print_run_name(log, record.run, record.boot);
    print_to(log, " started %s", record.started.data());
    if (record.boot != 0 && record.seconds_from_boot >= 0) {
        print_to(log, ", %.2f s after boot", record.seconds_from_boot);
    }
    if (!record.cut_short) {
        print_to(log, ", %.2f s", record.seconds);
    }
    static_cast<void>(std::fputs(record.pass ? ": pass" : ": FAIL: ", log));
    for (std::size_t index = 0; index < outcome.failure_count; ++index) {
        // No space stands between kind and detail in the format, because a detail that is not
        // empty brings its own.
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
                // The first warning of either camera brings the heading with it and the later ones
                // a comma, so a run without warnings gets no empty heading.
                print_to(log, "%s%s %s", before, camera_names[camera], row.word);
                before = ", ";
            }
        }
    }
    static_cast<void>(std::fputc('\n', log));
    sync_line(log);
}

// Leaves a trace of a run that a stop signal ended; the tally is not touched, so the run is in no
// count. Where call is null the words " in " and the call are both left out.
void log_interrupted_run(std::FILE *log, long run, long boot, const time_text &started, int signal,
                         const char *call)
{
    std::array<char, 16> name{};
    signal_name(signal, &name);
    print_run_name(log, run, boot);
    print_to(log, " started %s: interrupted by %s%s%s, not counted\n", started.data(), name.data(),
             call != nullptr ? " in " : "", call != nullptr ? call : "");
    sync_line(log);
}

// Marks the place in the log where a soak went on, synced like the runs' lines.
void log_resumed(std::FILE *log, const time_text &resumed)
{
    print_to(log, "resumed %s\n", resumed.data());
    sync_line(log);
}

namespace {

// The runs that came after a run that was killed (a hang or a crash), whose
// cameras the library may not have let go: a fault there may be the
// killed run's.
void print_runs_after_killed(std::FILE *out, const soak_tally &tally)
{
    const auto after_killed = [](const run_record &record) { return record.after_killed_run; };
    const long count = count_named(tally, after_killed);
    if (count == 0) {
        return;
    }
    print_to(out, "%s after a killed run: %ld (", tally.boot_soak ? "Boots" : "Runs", count);
    long listed = 0;
    long last_listed = 0;
    for (std::size_t index = 0;
         index < tally.record_count && listed < static_cast<long>(listed_runs); ++index) {
        const run_record &record = tally.records[index];
        const long name = name_of(tally, record);
        // Names are told apart by the same rule as in count_named, so listed can be taken from
        // count: of 13 such runs ten are shown, and ", and 3 more" follows.
        if (record.after_killed_run && (listed == 0 || name != last_listed)) {
            print_to(out, "%s%ld", listed == 0 ? "" : ", ", name);
            last_listed = name;
            ++listed;
        }
    }
    if (count > listed) {
        print_to(out, ", and %ld more: soak.log has each", count - listed);
    }
    static_cast<void>(std::fputs(")\n", out));
}

// How many runs' (a boot soak's boots') frames of the camera carried the
// verdict as a warning.
long warned_runs(const soak_tally &tally, std::size_t camera, const verdict_row &row)
{
    // For a failing verdict this is 0, as warns turns it down, so the printers can walk the whole
    // verdict table without sorting it first.
    return count_named(tally, [&](const run_record &record) { return warns(record, camera, row); });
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
            // A separator still at its single space means that the camera has not been named yet.
            // The name thus waits for the first warning, and a camera without one is not
            // mentioned.
            if (*before_warning == ' ') {
                print_to(out, "%s%s", before_camera, camera_names[camera]);
                before_camera = "; ";
            }
            print_to(out, "%s%s %ld %s", before_warning, row.word, count, unit_of(tally, count));
            before_warning = ", ";
        }
    }
    // The separator has turned into "; " once a camera was printed, and then the line needs its
    // end. Without warnings nothing is written, not even an empty line.
    if (*before_camera == ';') {
        static_cast<void>(std::fputc('\n', out));
    }
}

// A boot soak's boots: those counted, those that failed (a boot fails
// with any of its runs) and the first and last.
struct boot_counts {
    long counted;
    long failed;
    const run_record *first;
    const run_record *last;
};

// A boot with a passing and a failing run is one failed boot, so those passed are counted minus
// failed and not a count of passes. first and last point into the tally's records: null for an
// empty tally, and good until the next run is tallied, which may move the list.
boot_counts count_boots(const soak_tally &tally)
{
    boot_counts counts{};
    counts.counted = count_named(tally, [](const run_record & /*record*/) { return true; });
    counts.failed = count_named(tally, [](const run_record &record) { return !record.pass; });
    if (tally.record_count > 0) {
        counts.first = &tally.records[0];
        counts.last = &tally.records[tally.record_count - 1];
    }
    return counts;
}

// "298 of 300 boots passed, 2 failed (301 runs), in DIRECTORY".
void print_boots_line(std::FILE *out, const soak_tally &tally, const soak_ending &ending)
{
    const boot_counts boots = count_boots(tally);
    const long runs = tally.passed + tally.failed;
    print_to(out, "%ld of %ld %s passed, %ld failed", boots.counted - boots.failed, boots.counted,
             unit_of(tally, boots.counted), boots.failed);
    // The runs are named where some boot had more than one, as with 301 runs in 300 boots;
    // otherwise the number would say nothing new.
    if (runs != boots.counted) {
        print_to(out, " (%ld runs)", runs);
    }
    print_to(out, ", in %s\n", ending.directory);
}

// The seconds from boot to a passing capture, and the first and last boot.
void print_boot_times(std::FILE *out, const soak_tally &tally)
{
    const spread from_boot = boot_times(tally);
    // With no passing capture the line is left out, since the zeros in the spread would read as
    // measured times.
    if (from_boot.count > 0) {
        print_to(out,
                 "From boot to a passing capture: shortest %.2f s, median %.2f s, longest %.2f s\n",
                 from_boot.shortest, from_boot.median, from_boot.longest);
    }
    const boot_counts boots = count_boots(tally);
    if (boots.first != nullptr) {
        print_to(out, "First boot %ld at %s, last boot %ld at %s\n", boots.first->boot,
                 boots.first->started.data(), boots.last->boot, boots.last->started.data());
    }
}

void print_json_boot(std::FILE *out, const run_record &record)
{
    print_to(out, "{\"boot\": %ld, \"boot_id\": \"%s\", \"started\": \"%s\"}", record.boot,
             record.boot_id.data(), record.started.data());
}

// A boot soak's boots, for the JSON.
void print_json_boots(std::FILE *out, const soak_tally &tally)
{
    // Ends with a comma, because print_json goes straight on to "cameras". Whatever is put between
    // the two must keep that up.
    const boot_counts boots = count_boots(tally);
    print_to(out, "\n \"boots\": {\"counted\": %ld, \"passed\": %ld, \"failed\": %ld, \"first\": ",
             boots.counted, boots.counted - boots.failed, boots.failed);
    if (boots.first != nullptr) {
        print_json_boot(out, *boots.first);
        static_cast<void>(std::fputs(", \"last\": ", out));
        print_json_boot(out, *boots.last);
    } else {
        static_cast<void>(std::fputs("null, \"last\": null", out));
    }
    const spread from_boot = boot_times(tally);
    static_cast<void>(std::fputs(",\n           \"seconds_from_boot_to_a_pass\": ", out));
    if (from_boot.count > 0) {
        print_to(out, "{\"min\": %.2f, \"median\": %.2f, \"max\": %.2f}", from_boot.shortest,
                 from_boot.median, from_boot.longest);
    } else {
        static_cast<void>(std::fputs("null", out));
    }
    static_cast<void>(std::fputs("},", out));
}

// The whole list, however long; the cut after listed_runs is for the text summary alone.
void print_json_list(std::FILE *out, const long *values, std::size_t count)
{
    static_cast<void>(std::fputc('[', out));
    for (std::size_t index = 0; index < count; ++index) {
        print_to(out, "%s%ld", index == 0 ? "" : ", ", values[index]);
    }
    static_cast<void>(std::fputc(']', out));
}

} // namespace

// The report for people: why the soak stopped, the totals, each kind of failure, the frames, the
// times, the warnings and the span of the soak. It reads the tally and changes nothing, so it can
// be printed as often as wanted.
void print_summary(std::FILE *out, const soak_tally &tally, const soak_ending &ending)
{
    const long runs = tally.passed + tally.failed;
    // One reason is given, and an interruption goes before the failure limit where both are set.
    if (ending.interrupted_by != 0) {
        std::array<char, 16> name{};
        signal_name(ending.interrupted_by, &name);
        print_to(out, "Interrupted by %s", name.data());
        // 0 means that no run was under way when the signal came, and the sentence ends after the
        // signal's name.
        if (ending.interrupted_run != 0) {
            static_cast<void>(std::fputs(" in ", out));
            print_run_name(out, ending.interrupted_run, ending.interrupted_boot);
            if (ending.interrupted_in != nullptr) {
                print_to(out, ", in %s", ending.interrupted_in);
            }
            static_cast<void>(std::fputs(", which is not counted", out));
        }
        static_cast<void>(std::fputs(".\n", out));
    } else if (ending.failure_limit != 0) {
        print_to(out, "Stopped after %ld failing runs (--max-failures).\n", ending.failure_limit);
    }
    if (tally.boot_soak) {
        print_boots_line(out, tally, ending);
    } else {
        print_to(out, "%ld of %ld run%s passed, %ld failed (of %ld asked for), in %s\n",
                 tally.passed, runs, runs == 1 ? "" : "s", tally.failed, ending.runs_asked,
                 ending.directory);
    }
    for (std::size_t kind = 0; kind < tally.kind_count; ++kind) {
        const failure_kind &counted = tally.kinds[kind];
        // The list and its count must be picked by the same test: in a boot soak a kind's boots
        // can be fewer than its runs.
        const long *names = tally.boot_soak ? counted.boots : counted.runs;
        const std::size_t count = tally.boot_soak ? counted.boot_count : counted.run_count;
        print_to(out, "  %s: %zu %s (", counted.text.data(), count,
                 unit_of(tally, static_cast<long>(count)));
        for (std::size_t index = 0; index < count && index < listed_runs; ++index) {
            print_to(out, "%s%ld", index == 0 ? "" : ", ", names[index]);
        }
        // For 14 runs the first ten are listed, followed by ", and 4 more".
        if (count > listed_runs) {
            print_to(out, ", and %zu more: soak.log has each", count - listed_runs);
        }
        static_cast<void>(std::fputc(')', out));
        // What the first of them showed: where it tore, which rows were
        // left unfilled.
        if (counted.first_detail[0] != '\0') {
            static_cast<void>(std::fputs(", ", out));
            // Passing 0 as the boot makes a plain soak's line say "run". The detail printed next
            // begins with its own space, so nothing is put between them.
            print_run_name(out, counted.first_run, tally.boot_soak ? counted.first_boot : 0);
            static_cast<void>(std::fputs(counted.first_detail.data(), out));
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
        // What is left once the frames asked for and those lost are taken off. With 10 runs, 7
        // frames asked for and 1 lost, 2 were not asked for, and the line adds " (2 not asked, 1
        // grabbed but not saved in a killed run)".
        const long not_asked = runs - tally.frames_asked[camera] - lost;
        if (not_asked > 0) {
            print_to(out, " (%ld not asked", not_asked);
        }
        if (lost > 0) {
            // Opens the bracket itself where the part before did not, so the one closing bracket
            // below fits either way.
            print_to(out, "%s%ld grabbed but not saved in %s", not_asked > 0 ? ", " : " (", lost,
                     lost == 1 ? "a killed run" : "killed runs");
        }
        if (not_asked > 0 || lost > 0) {
            static_cast<void>(std::fputc(')', out));
        }
    }
    const spread times = run_times(tally);
    // The newline in front ends the line of frames. With no run that ended both times are 0.00.
    print_to(out, "\nTime of a run: median %.2f s, longest %.2f s\n", times.median, times.longest);
    if (tally.boot_soak) {
        print_boot_times(out, tally);
    }
    print_warnings(out, tally);
    print_runs_after_killed(out, tally);
    // 3725 seconds come out as 1h 02m 05s: 3725 / 3600 is 1, 3725 / 60 % 60 is 62 % 60 or 2, and
    // 3725 % 60 is 5. Hours are not turned into days.
    print_to(out, "From %s to %s: %ldh %02ldm %02lds\n", ending.started.data(), ending.ended.data(),
             ending.seconds / 3600, ending.seconds / 60 % 60, ending.seconds % 60);
}

// The same tally as one JSON object for programs, with lists in full where the summary cuts them.
// The commas between the parts are written by hand, some at the end of one part and some at the
// start of the next, so look at both neighbours when adding a field.
void print_json(std::FILE *out, const soak_tally &tally, const soak_ending &ending)
{
    static_cast<void>(std::fputs("{\"runs\": [", out));
    for (std::size_t index = 0; index < tally.record_count; ++index) {
        static_cast<void>(std::fputs(index == 0 ? "\n  " : ",\n  ", out));
        // Without counts the run lacks "killed", "counted" and "cut_short", so read_record would
        // not take it back from here; that is for the lines of soak.jsonl.
        print_json_run(out, tally.records[index], false);
    }
    const long runs = tally.passed + tally.failed;
    // A failure limit that is not 0 is reported even where a signal also stopped the soak, unlike
    // in the summary, which names the signal alone.
    print_to(out,
             "],\n \"runs_asked\": %ld, \"passed\": %ld, \"failed\": %ld, "
             "\"max_failures_reached\": %s,",
             ending.runs_asked, tally.passed, tally.failed,
             ending.failure_limit != 0 ? "true" : "false");
    if (tally.boot_soak) {
        print_json_boots(out, tally);
    }
    static_cast<void>(std::fputs("\n \"cameras\": {", out));
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out,
                 "%s\"%s\": {\"passed\": %ld, \"asked\": %ld, \"not_asked\": %ld, "
                 "\"grabbed_not_saved\": %ld}",
                 camera == 0 ? "" : ",\n             ", camera_names[camera],
                 tally.frames_passed[camera], tally.frames_asked[camera],
                 runs - tally.frames_asked[camera] - tally.frames_lost[camera],
                 tally.frames_lost[camera]);
    }
    // As in the summary, both figures are 0.00 where no run has a time.
    const spread times = run_times(tally);
    print_to(out, "},\n \"seconds\": {\"median\": %.2f, \"max\": %.2f},\n \"failures\": [",
             times.median, times.longest);
    for (std::size_t kind = 0; kind < tally.kind_count; ++kind) {
        const failure_kind &counted = tally.kinds[kind];
        static_cast<void>(
            std::fputs(kind == 0 ? "\n  {\"failure\": " : ",\n  {\"failure\": ", out));
        print_json_string(out, counted.text.data());
        static_cast<void>(std::fputs(", \"runs\": ", out));
        print_json_list(out, counted.runs, counted.run_count);
        if (tally.boot_soak) {
            static_cast<void>(std::fputs(", \"boots\": ", out));
            print_json_list(out, counted.boots, counted.boot_count);
        }
        static_cast<void>(std::fputc('}', out));
    }
    static_cast<void>(std::fputs("],\n \"warnings\": {", out));
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        print_to(out, "%s\"%s\": {", camera == 0 ? "" : ", ", camera_names[camera]);
        const char *separator = "";
        for (const verdict_row &row : verdict_table) {
            const long count = warned_runs(tally, camera, row);
            // Warnings that did not come up are left out, so a camera without any has an empty
            // object and not a row of zeros.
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
    // The call is reported on its own here, whether or not a run was interrupted, so the two
    // fields can be null independently of each other.
    if (ending.interrupted_in != nullptr) {
        print_to(out, "\"%s\"", ending.interrupted_in);
    } else {
        static_cast<void>(std::fputs("null", out));
    }
    // Runs are numbered from 1, so 0 is free to mean that no run was interrupted, and it is
    // written as null.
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
