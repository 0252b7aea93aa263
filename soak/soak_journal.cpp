/*
 * Keeps the soak's journal, a file with one JSON object to a line, and rebuilds the soak's history
 * and tally from it. A settings line comes first, then lines for starts, begun runs, run records,
 * interruptions and ends; read_line tells them apart by the member they carry. To go on with a
 * journal, open and lock it, read it, drop a line cut short at its end, and only then write. Each
 * writer builds its whole line in memory and hands it to write_line, which syncs it to disk. A
 * live run is tallied from its own line read back, by the same functions that reading the journal
 * uses.
 */
#include "soak_journal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../formatted_output.h"
#include "capture_run.h"
#include "json_reading.h"

namespace {

constexpr const char *soak_name = "dual_mipi_min_soak";
// The Z is matched as a plain character and sets no zone; it is timegm, below, that takes the
// times as UTC.
constexpr const char *time_format = "%Y-%m-%dT%H:%M:%SZ";

// What print writes, as one line in allocated memory; null without it.
template <typename writer> char *line_of(writer print)
{
    char *line = nullptr;
    std::size_t size = 0;
    // The stream sets line and size for good only when it is closed, so line is not used before
    // fclose succeeds. The caller then owns it.
    std::FILE *out = open_memstream(&line, &size);
    if (out == nullptr) {
        return nullptr;
    }
    print(out);
    static_cast<void>(std::fputc('\n', out));
    if (std::fclose(out) != 0) {
        std::free(line);
        return nullptr;
    }
    return line;
}

// The line written whole, then synced to disk; the line freed.
bool write_line(int journal, char *line)
{
    // line_of gives null when it could not build the line, and this turns that into an error the
    // callers can report.
    if (line == nullptr) {
        errno = ENOMEM;
        return false;
    }
    const std::size_t length = std::strlen(line);
    std::size_t written = 0;
    // write may take only part of the line: if it takes 60 bytes of 100, the next turn goes on
    // from byte 60. A signal that interrupts it before anything is written only repeats the call.
    while (written < length) {
        const ssize_t chunk = write(journal, line + written, length - written);
        if (chunk < 0 && errno == EINTR) {
            continue;
        }
        // Part of the line may already be in the file. It has no newline, so read_journal leaves
        // it out of whole_length and drop_cut_line can cut it off.
        if (chunk <= 0) {
            std::free(line);
            return false;
        }
        written += static_cast<std::size_t>(chunk);
    }
    std::free(line);
    return fsync(journal) == 0;
}

// The record made into its line, read back and counted: what a rebuilt
// summary counts is what the live one did.
bool tally_record(const char *line, soak_tally *tally)
{
    run_record record{};
    // Large: a run's failures, out of the stack.
    static run_failures failures{};
    return read_record(line, std::strlen(line), &record, &failures) &&
           tally_run(tally, record, failures);
}

bool read_time(json_text line, const char *name, time_text *time)
{
    json_text value{};
    return json_member(line, name, &value) && json_string(value, time->data(), time->size());
}

// The member has to be there even when it has no value: null sets given to false and leaves path
// as it was, while a missing member fails.
bool read_path(json_text line, const char *name, bool *given, path_text *path)
{
    json_text value{};
    if (!json_member(line, name, &value)) {
        return false;
    }
    *given = !json_is_null(value);
    return !*given || json_string(value, path->data(), path->size());
}

// A null tracer means an untraced soak, but a null program is refused. On false, settings may be
// partly filled.
bool read_settings(json_text line, soak_settings *settings)
{
    bool program_given = false;
    json_text value{};
    return read_path(line, "program", &program_given, &settings->program) && program_given &&
           read_path(line, "tracer", &settings->traced, &settings->tracer) &&
           json_member(line, "timeout_seconds", &value) &&
           json_whole_number(value, &settings->timeout_seconds) &&
           json_member(line, "boot", &value) && json_truth(value, &settings->boot);
}

// The boot is optional: without it boot stays 0, the value for which write_begun leaves it out.
// Where it is given it must be above 0 and have a boot_id.
bool read_begun(json_text line, begun_run *begun)
{
    json_text value{};
    *begun = begun_run{};
    if (!json_member(line, "begun", &value) || !json_whole_number(value, &begun->run) ||
        !read_time(line, "started", &begun->started)) {
        return false;
    }
    if (!json_member(line, "boot", &value)) {
        return true;
    }
    json_text id{};
    return json_whole_number(value, &begun->boot) && begun->boot > 0 &&
           json_member(line, "boot_id", &id) &&
           json_string(id, begun->boot_id.data(), begun->boot_id.size());
}

// A begun run's boot, as the history keeps the last.
void note_boot(soak_history *history, long boot, const boot_id_text &id)
{
    // A run with no boot leaves the last known boot in place.
    if (boot != 0) {
        history->last_boot = boot;
        history->last_boot_id = id;
    }
}

// One line of the journal into history and tally; false where it is none
// of the soak's, or there is no memory (errno ENOMEM).
bool read_line(const char *line, std::size_t length, soak_history *history, soak_tally *tally)
{
    json_text whole{};
    json_text value{};
    // Cleared so that an ENOMEM seen by read_journal comes from this line and not from an earlier
    // call.
    errno = 0;
    if (!json_whole(line, line + length, &whole)) {
        return false;
    }
    if (json_member(whole, "soak", &value)) {
        history->has_settings = read_settings(whole, &history->settings);
        tally->boot_soak = history->settings.boot;
        return history->has_settings;
    }
    // Every other kind of line is refused until the settings have been read.
    if (!history->has_settings) {
        return false;
    }
    if (json_member(whole, "start", &value)) {
        long asked = 0;
        time_text started{};
        if (!read_time(whole, "start", &started) || !json_member(whole, "runs_asked", &value) ||
            !json_whole_number(value, &asked)) {
            return false;
        }
        // The first start is kept apart from the sum: starts that ask for 10 and then 5 runs give
        // first_runs_asked 10 and runs_asked 15.
        if (history->runs_asked == 0) {
            history->first_runs_asked = asked;
            history->first_start = started;
        }
        history->runs_asked += asked;
        history->last_time = started;
        return true;
    }
    if (json_member(whole, "begun", &value)) {
        begun_run begun{};
        // Run numbers must rise, though they may skip: after run 6, a begun 6 is refused and a
        // begun 8 is accepted.
        if (!read_begun(whole, &begun) || begun.run <= history->last_run) {
            return false;
        }
        // One begun before it and never ended: cut short, as the next
        // start records it.
        if (history->has_pending && !tally_pending_cut_short(history, tally)) {
            errno = ENOMEM;
            return false;
        }
        history->has_pending = true;
        history->pending = begun;
        history->last_run = begun.run;
        history->last_time = begun.started;
        note_boot(history, begun.boot, begun.boot_id);
        return true;
    }
    if (json_member(whole, "interrupted", &value)) {
        long run = 0;
        // Only the pending run can be interrupted. It stops being pending without entering the
        // tally, and last_killed is set as it is after a killed run.
        if (!json_whole_number(value, &run) || !history->has_pending ||
            run != history->pending.run) {
            return false;
        }
        history->has_pending = false;
        history->last_killed = true;
        return true;
    }
    if (json_member(whole, "end", &value)) {
        return read_time(whole, "end", &history->last_time);
    }
    run_record record{};
    static run_failures failures{};
    if (!read_record(line, length, &record, &failures)) {
        return false;
    }
    // A record settles the pending run only when the numbers match. With run 7 pending, record 7
    // clears it, so it is not also counted as cut short, while a record of another run leaves it
    // pending.
    const bool begun = history->has_pending && record.run == history->pending.run;
    history->has_pending = history->has_pending && !begun;
    history->last_killed = record.killed;
    // A record with a lower number does not move last_run back.
    history->last_run = record.run > history->last_run ? record.run : history->last_run;
    note_boot(history, record.boot, record.boot_id);
    if (!tally_run(tally, record, failures)) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

} // namespace

// The pending run counted as cut short, in the tally alone.
bool tally_pending_cut_short(soak_history *history, soak_tally *tally)
{
    // last_killed goes into the record as whether the run before was killed, so it is read here
    // before it is reset below. Nothing is written to the journal, and the run stops being pending
    // even when the count fails.
    char *line =
        record_line(cut_short_run(history->pending, history->last_killed), cut_short_outcome());
    const bool counted = line != nullptr && tally_record(line, tally);
    std::free(line);
    history->has_pending = false;
    history->last_killed = false;
    return counted;
}

// Carries the begun run's boot over to its record, as cut_short_record is given only the number,
// the start and the killed flag.
run_record cut_short_run(const begun_run &begun, bool after_killed_run)
{
    run_record record = cut_short_record(begun.run, begun.started, after_killed_run);
    record.boot = begun.boot;
    record.boot_id = begun.boot_id;
    return record;
}

int open_journal(const char *directory, bool create)
{
    path_text path{};
    const int length = std::snprintf(path.data(), path.size(), "%s/%s", directory, journal_name);
    if (length < 0 || static_cast<std::size_t>(length) >= path.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Without O_APPEND, writes go to the descriptor's own position, which drop_cut_line moves to
    // the end. O_CLOEXEC matters for the lock too: flock belongs to the open file, so a program
    // started with this descriptor inherited could hold the lock after the soak has ended.
    return open(path.data(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0644);
}

// Returns false at once, without waiting, when another holder has the journal. The lock lasts
// until the descriptor is closed.
bool lock_journal(int journal)
{
    return flock(journal, LOCK_EX | LOCK_NB) == 0;
}

// A shared lock is refused only while someone holds the exclusive one, so several askers do not
// take each other for the soak. Don't call it on the descriptor that holds the lock: it would turn
// that lock into a shared one and then release it.
bool journal_in_use(int journal)
{
    if (flock(journal, LOCK_SH | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK;
    }
    static_cast<void>(flock(journal, LOCK_UN));
    return false;
}

// history is reset here but tally is not, so the caller passes one that is ready to count into. On
// false, bad_line is the number of the refused line, counted from 1, or 0 when the cause was the
// file or memory.
bool read_journal(int journal, soak_history *history, soak_tally *tally)
{
    *history = soak_history{};
    struct stat status {};
    if (fstat(journal, &status) != 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (text == nullptr) {
        return false;
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t chunk = pread(journal, text + got, size - got, static_cast<off_t>(got));
        if (chunk < 0 && errno == EINTR) {
            continue;
        }
        if (chunk <= 0) {
            break;
        }
        got += static_cast<std::size_t>(chunk);
    }
    text[got] = '\0';
    bool whole = true;
    long number = 0;
    const char *at = text;
    // Only text that ends in a newline is taken as a line, and a cut tail is no error. With lines
    // of 40 and 60 bytes and then 25 bytes without a newline, whole_length ends at 100 and the
    // result is true.
    for (const char *end = std::strchr(at, '\n'); end != nullptr && whole;
         end = std::strchr(at, '\n')) {
        ++number;
        whole = read_line(at, static_cast<std::size_t>(end - at), history, tally);
        if (!whole) {
            history->bad_line = errno == ENOMEM ? 0 : number;
            break;
        }
        at = end + 1;
        history->whole_length = static_cast<off_t>(at - text);
    }
    std::free(text);
    return whole;
}

// Meant for after read_journal has returned true: after a refused line whole_length ends before
// it, and cutting there would drop that line and everything behind it. The seek is needed because
// pread leaves the position where it was, and the next write would land on top of the first lines.
bool drop_cut_line(int journal, const soak_history &history)
{
    struct stat status {};
    return fstat(journal, &status) == 0 &&
           (status.st_size == history.whole_length ||
            (ftruncate(journal, history.whole_length) == 0 && fsync(journal) == 0)) &&
           lseek(journal, 0, SEEK_END) >= 0;
}

bool write_settings(int journal, const soak_settings &settings)
{
    return write_line(journal, line_of([&](std::FILE *out) {
                          print_to(out, "{\"soak\": \"%s\", \"program\": ", soak_name);
                          print_json_string(out, settings.program.data());
                          static_cast<void>(std::fputs(", \"tracer\": ", out));
                          if (settings.traced) {
                              print_json_string(out, settings.tracer.data());
                          } else {
                              static_cast<void>(std::fputs("null", out));
                          }
                          print_to(out, ", \"timeout_seconds\": %ld, \"boot\": %s}",
                                   settings.timeout_seconds, settings.boot ? "true" : "false");
                      }));
}

bool write_start(int journal, const time_text &started, long runs_asked)
{
    return write_line(journal, line_of([&](std::FILE *out) {
                          print_to(out, "{\"start\": \"%s\", \"runs_asked\": %ld}", started.data(),
                                   runs_asked);
                      }));
}

// Once this returns true the line is on disk, so a run that never gets as far as its record is
// still found pending when the journal is read.
bool write_begun(int journal, const begun_run &begun)
{
    return write_line(journal, line_of([&](std::FILE *out) {
                          print_to(out, "{\"begun\": %ld, \"started\": \"%s\"", begun.run,
                                   begun.started.data());
                          if (begun.boot != 0) {
                              print_to(out, ", \"boot\": %ld, \"boot_id\": \"%s\"", begun.boot,
                                       begun.boot_id.data());
                          }
                          static_cast<void>(std::fputc('}', out));
                      }));
}

bool record_run(int journal, const run_record &record, const run_outcome &outcome,
                soak_tally *tally)
{
    char *line = record_line(record, outcome);
    // The line is tallied before it is written, so one that cannot be read back never reaches the
    // journal. If the write then fails, the tally has already counted the run.
    if (line == nullptr || !tally_record(line, tally)) {
        std::free(line);
        errno = ENOMEM;
        return false;
    }
    return write_line(journal, line);
}

// Reading the journal back uses only the run's number; the signal and the call, null where none is
// given, are there for whoever reads the file.
bool write_interrupted(int journal, long run, int signal, const char *call)
{
    std::array<char, 16> name{};
    signal_name(signal, &name);
    return write_line(journal, line_of([&](std::FILE *out) {
                          print_to(out, "{\"interrupted\": %ld, \"by\": \"%s\", \"in\": ", run,
                                   name.data());
                          if (call != nullptr) {
                              print_json_string(out, call);
                          } else {
                              static_cast<void>(std::fputs("null", out));
                          }
                          static_cast<void>(std::fputc('}', out));
                      }));
}

bool write_end(int journal, const time_text &ended)
{
    return write_line(journal, line_of([&](std::FILE *out) {
                          print_to(out, "{\"end\": \"%s\"}", ended.data());
                      }));
}

// Gives 0 when either time does not parse to its very end, or when to is not after from. From
// 10:00:00 to 11:30:05 on one day is 5405 seconds, and the other way round is 0.
long seconds_between_times(const time_text &from, const time_text &to)
{
    std::tm from_time{};
    std::tm to_time{};
    const char *from_end = strptime(from.data(), time_format, &from_time);
    const char *to_end = strptime(to.data(), time_format, &to_time);
    if (from_end == nullptr || *from_end != '\0' || to_end == nullptr || *to_end != '\0') {
        return 0;
    }
    const double seconds = std::difftime(timegm(&to_time), timegm(&from_time));
    return seconds > 0 ? static_cast<long>(seconds) : 0;
}
