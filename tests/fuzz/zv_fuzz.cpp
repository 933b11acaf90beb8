// zv_fuzz: runs zv on mutants of working cases and reports every run that
// treats bad input badly.
//
//   zv_fuzz --zv BINARY [--seed S] [--count N] [--timeout SECONDS]
//           [--jobs J] [--days D] [--full-at-cores C] [--work DIR]
//           [--strict] [--replay N [--out DIR]] CASE_DIR...
//
// Each case folder is copied once into the work folder and shortened (its
// end day brought forward to D days after its start day); its unmutated run
// must end normally. Mutant N of seed S is drawn from a generator seeded by
// (S, N) alone, so over the same case folders it does not depend on the
// count, the jobs or the order of the runs: it picks a case, one of its input files and one change (a
// letter in a number, a number out of its range, a count one too large, a
// word that is not a finite number, a line dropped or doubled, the file cut
// short, emptied or missing). The mutant's folder is run under the time
// limit and its run is classified:
//   crash      the run ended on a signal
//   hang       the run was still going at the time limit
//   sanitizer  AddressSanitizer or UndefinedBehaviorSanitizer reported
//   nan-output exit 0 with a NaN or infinity written in an output file
//   no-normal  exit 0 without "Normal termination"
//   unnamed    exit non-zero without a message naming the changed file
//              (or, for a changed control file, a file it names)
//   model-stop exit non-zero with the model's unstable-surface or
//              non-finite-state report in zv.err, which says what went
//              wrong (day, cell, values)
//              but names no input file; reported always, a finding only
//              with --strict
// Every finding is printed with its seed and mutant number; --replay N
// writes mutant N into --out (default ./zv_fuzz_N), runs it once there
// and prints its changes, its class and its console. The exit status is 0
// when no run was a finding, 1 otherwise, 2 on a usage or set-up error.
//
// --full-at-cores C scales the count down on a machine with fewer than C
// cores (count * cores / C), so that a fixed share keeps its wall time.
// The cores are those the process may run on (as nproc counts them); the
// jobs default to that number.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string zv;
    std::uint64_t seed = 1;
    long count = 100;
    double timeout = 60.0;
    int jobs = 0;
    double days = 1.0;
    int full_at_cores = 0;
    std::string work;
    long replay = -1;
    bool strict = false;
    std::string out;
    std::vector<std::string> cases;
};

[[noreturn]] void usage(const std::string& why) {
    std::cerr << "zv_fuzz: " << why << "\n"
              << "usage: zv_fuzz --zv BINARY [--seed S] [--count N] [--timeout SECONDS] [--jobs J]\n"
              << "               [--days D] [--full-at-cores C] [--work DIR] [--strict]\n"
              << "               [--replay N [--out DIR]]\n"
              << "               CASE_DIR...\n";
    std::exit(2);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t e = text.find('\n', a);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(a, e - a));
        a = e + 1;
    }
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// --- cases ------------------------------------------------------------------

struct Case {
    std::string name;                // folder name under the work folder
    fs::path base;                   // the shortened, unmutated case
    std::vector<std::string> files;  // its input files
};

bool is_input_file(const fs::path& p) {
    const std::string ext = lower(p.extension().string());
    return fs::is_regular_file(p) && ext != ".md" && ext != ".txt";
}

// The data line of the run-time record follows its heading line "R001";
// columns 9-16 hold the start day, 17-24 the end day.
bool shorten(const fs::path& control, double days) {
    std::vector<std::string> lines = split_lines(read_file(control));
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("R001", 0) != 0) continue;
        std::string& l = lines[i + 1];
        if (l.size() < 24) return false;
        const double start = std::strtod(l.substr(8, 8).c_str(), nullptr);
        const double end = std::strtod(l.substr(16, 8).c_str(), nullptr);
        if (start + days < end) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%8.3f", start + days);
            l.replace(16, 8, cell);
        }
        write_file(control, join_lines(lines));
        return true;
    }
    return false;
}

// --- mutations --------------------------------------------------------------

// A numeric word of a line: [start, end) of a maximal run of non-blanks
// that reads as a number.
struct Word {
    std::size_t line, start, end;
    bool integer;
};

bool is_number(const std::string& w, bool& integer) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) ++i, ++digits;
    integer = true;
    if (i < w.size() && w[i] == '.') {
        integer = false;
        ++i;
        while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'E' || w[i] == 'e' || w[i] == 'D' || w[i] == 'd')) {
        integer = false;
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        std::size_t e = 0;
        while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) ++i, ++e;
        if (e == 0) return false;
    }
    return i == w.size();
}

// The title block of a control file is free text that the outputs echo:
// it is left alone, so that a NaN written there is not taken for a NaN
// computed by the run.
std::vector<Word> numeric_words(const std::vector<std::string>& lines, bool control) {
    std::vector<Word> words;
    bool in_title = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        if (control && l.rfind("TITLE", 0) == 0) in_title = true;
        if (control && l.rfind("DIM1", 0) == 0) in_title = false;
        if (in_title) continue;
        std::size_t a = 0;
        while (a < l.size()) {
            while (a < l.size() && (l[a] == ' ' || l[a] == ',' || l[a] == '\t')) ++a;
            std::size_t e = a;
            while (e < l.size() && l[e] != ' ' && l[e] != ',' && l[e] != '\t') ++e;
            bool integer = false;
            if (e > a && is_number(l.substr(a, e - a), integer)) words.push_back({n, a, e, integer});
            a = e;
        }
    }
    return words;
}

// Puts `text` in place of the word, ending in the word's last column and
// taking blanks to its left when it is longer (never the last blank before
// the previous word, and never beyond the word's 8-column field when the
// word stands in one).
void replace_word(std::string& l, const Word& w, const std::string& text) {
    std::size_t start = w.start;
    const std::size_t field_start = w.end >= 8 ? ((w.end - 1) / 8) * 8 : 0;
    while (w.end - start < text.size() && start > 0 && start > field_start && l[start - 1] == ' ' &&
           (start < 2 || l[start - 2] == ' '))
        --start;
    std::string t = text;
    if (t.size() > w.end - start) t = t.substr(0, w.end - start);
    l.replace(start, w.end - start, std::string(w.end - start - t.size(), ' ') + t);
}

template <class T>
const T& pick(std::mt19937_64& rng, const std::vector<T>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

struct Mutant {
    std::size_t case_index = 0;
    std::string file;
    std::string change;  // what was done, for the report
};

// The generator of mutant `n` of `seed`; its first draw is the case.
std::mt19937_64 mutant_generator(std::uint64_t seed, long n) {
    std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                      static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) >> 32)};
    return std::mt19937_64(seq);
}

std::size_t drawn_case(std::mt19937_64& rng, std::size_t cases) {
    return std::uniform_int_distribution<std::size_t>(0, cases - 1)(rng);
}

std::size_t drawn_case(std::uint64_t seed, long n, std::size_t cases) {
    std::mt19937_64 rng = mutant_generator(seed, n);
    return drawn_case(rng, cases);
}

// Applies mutant `n` of `seed` to the files of `dir` (a copy of its case).
Mutant mutate(std::uint64_t seed, long n, const std::vector<Case>& cases, const fs::path& dir) {
    std::mt19937_64 rng = mutant_generator(seed, n);
    Mutant m;
    m.case_index = drawn_case(rng, cases.size());
    const Case& c = cases[m.case_index];
    // The control file is drawn twice as often as any other.
    std::vector<std::string> choice = c.files;
    if (std::find(c.files.begin(), c.files.end(), "zv_con.npt") != c.files.end()) choice.push_back("zv_con.npt");
    m.file = pick(rng, choice);
    const fs::path path = dir / m.file;
    std::vector<std::string> lines = split_lines(read_file(path));
    const std::vector<Word> words = numeric_words(lines, m.file == "zv_con.npt");

    enum Kind { Letter, OutOfRange, CountUp, NotFinite, DropLine, DoubleLine, CutShort, Empty, Missing };
    // Field changes are drawn more often than the whole-file ones.
    const std::vector<Kind> kinds = {Letter,   Letter,     OutOfRange, OutOfRange, OutOfRange, CountUp,
                                     CountUp,  NotFinite,  DropLine,   DropLine,   DoubleLine, CutShort,
                                     Empty,    Missing};
    Kind kind = pick(rng, kinds);
    if (words.empty() && kind <= NotFinite) kind = DropLine;
    if (lines.empty() && (kind == DropLine || kind == DoubleLine)) kind = Missing;

    std::ostringstream what;
    switch (kind) {
        case Letter:
        case OutOfRange:
        case CountUp:
        case NotFinite: {
            const std::vector<Word>* from = &words;
            std::vector<Word> integers;
            if (kind == CountUp) {
                for (const Word& w : words)
                    if (w.integer) integers.push_back(w);
                if (!integers.empty()) from = &integers;
            }
            const Word w = pick(rng, *from);
            std::string& l = lines[w.line];
            const std::string old = l.substr(w.start, w.end - w.start);
            std::string text;
            if (kind == Letter) {
                static const std::vector<char> letters = {'a', 'O', 'o', 'l', 'x', 'Q', 'e'};
                text = old;
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
                text[at] = pick(rng, letters);
            } else if (kind == OutOfRange) {
                static const std::vector<std::string> ints = {"-1", "0", "-999", "9999999", "-9999999", "2147483647"};
                static const std::vector<std::string> reals = {"-1.0", "0.0", "-999.0", "1.0E30", "-1.0E30",
                                                               "1.0E-30", "99999.0", "-99999.0", "1E300"};
                text = pick(rng, w.integer ? ints : reals);
            } else if (kind == CountUp) {
                bool integer = false;
                if (w.integer && is_number(old, integer))
                    text = std::to_string(std::strtoll(old.c_str(), nullptr, 10) + 1);
                else
                    text = old + "1";
            } else {
                static const std::vector<std::string> words_nf = {"NaN", "nan", "Inf", "-Infinity", "NAN(0)"};
                text = pick(rng, words_nf);
            }
            replace_word(l, w, text);
            what << "line " << w.line + 1 << " columns " << w.start + 1 << "-" << w.end << ": \"" << old
                 << "\" -> \"" << text << "\"";
            write_file(path, join_lines(lines));
            break;
        }
        case DropLine:
        case DoubleLine: {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(rng);
            what << (kind == DropLine ? "line dropped: " : "line doubled: ") << at + 1 << " \"" << lines[at] << "\"";
            if (kind == DropLine)
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            else
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
            write_file(path, join_lines(lines));
            break;
        }
        case CutShort: {
            const std::string text = read_file(path);
            const std::size_t at =
                text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
            what << "cut short after byte " << at << " of " << text.size();
            write_file(path, text.substr(0, at));
            break;
        }
        case Empty:
            what << "emptied";
            write_file(path, "");
            break;
        case Missing:
            what << "removed";
            fs::remove(path);
            break;
    }
    m.change = what.str();
    return m;
}

// --- running and classifying -----------------------------------------------

struct Running {
    pid_t pid = 0;
    long mutant = 0;
    fs::path dir;
    Mutant what;
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
};

pid_t start_zv(const std::string& zv, const fs::path& dir) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("zv_fuzz: fork");
        std::exit(2);
    }
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int fd = open("zv_console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 1);
        setenv("ASAN_OPTIONS", "abort_on_error=0:detect_leaks=1", 1);
        execl(zv.c_str(), zv.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

struct Outcome {
    std::string kind;  // empty: not a finding
    std::string detail;
};

// A word "nan", "inf" or "infinity" in any case, standing alone.
bool has_non_finite_word(const std::string& text, std::string& where) {
    std::size_t i = 0;
    std::size_t line = 1;
    while (i < text.size()) {
        if (text[i] == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < text.size() && std::isalnum(static_cast<unsigned char>(text[e]))) ++e;
        const std::string w = lower(text.substr(i, e - i));
        if (w == "nan" || w == "inf" || w == "infinity") {
            where = "line " + std::to_string(line) + ": \"" + w + "\"";
            return true;
        }
        i = e;
    }
    return false;
}

std::string first_lines(const std::string& text, std::size_t n) {
    std::vector<std::string> lines = split_lines(text);
    std::string s;
    for (std::size_t i = 0; i < lines.size() && i < n; ++i) s += (i ? " | " : "") + lines[i];
    return s;
}

Outcome classify(int status, bool timed_out, const fs::path& dir, const Case& c, const Mutant& m) {
    const std::string console = read_file(dir / "zv_console.txt");
    const std::string err = fs::exists(dir / "zv.err") ? read_file(dir / "zv.err") : std::string();
    if (timed_out) return {"hang", "still running at the time limit"};
    if (console.find("AddressSanitizer") != std::string::npos ||
        console.find("LeakSanitizer") != std::string::npos ||
        console.find("runtime error:") != std::string::npos ||
        console.find("UndefinedBehaviorSanitizer") != std::string::npos) {
        const std::size_t at = console.find("==ERROR");
        const std::size_t ub = console.find("runtime error:");
        std::size_t from = 0;
        if (at != std::string::npos)
            from = at;
        else if (ub != std::string::npos)
            from = console.rfind('\n', ub) + 1;
        return {"sanitizer", first_lines(console.substr(from), 3)};
    }
    if (WIFSIGNALED(status)) return {"crash", "signal " + std::to_string(WTERMSIG(status))};
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0) {
        if (console.find("Normal termination") == std::string::npos)
            return {"no-normal", "exit 0, console: " + first_lines(console, 3)};
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name == "zv_console.txt") continue;
            if (std::find(c.files.begin(), c.files.end(), name) != c.files.end()) continue;
            std::string where;
            if (has_non_finite_word(read_file(e.path()), where)) return {"nan-output", name + " " + where};
        }
        return {};
    }
    const std::string message = console + "\n" + err;
    if (message.find(m.file) != std::string::npos) return {};
    // The model's own reports of a run gone wrong (the unstable surface
    // with its day, segment and values in zv.err, or a state that is not
    // finite with its quantity, cell and day) are told apart: they name
    // what happened but not the input that led there.
    if (err.find("Unstable water surface") != std::string::npos ||
        err.find("Non-finite state on day") != std::string::npos)
        return {"model-stop", "exit " + std::to_string(code) + ": " + first_lines(err, 2)};
    // The control file names the other files: a refusal of one of them
    // (read or open) names the file the change concerns.
    if (m.file == "zv_con.npt") {
        for (const std::string& f : c.files)
            if (message.find(f) != std::string::npos) return {};
        if (message.find("file \"") != std::string::npos) return {};
    }
    return {"unnamed", "exit " + std::to_string(code) + ": " + first_lines(console.empty() ? err : console, 3)};
}

void copy_case(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename());
}

std::chrono::steady_clock::duration seconds_of(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

int wait_for(pid_t pid, double timeout, bool& timed_out) {
    const auto deadline = std::chrono::steady_clock::now() + seconds_of(timeout);
    timed_out = false;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (!timed_out && std::chrono::steady_clock::now() > deadline) {
            timed_out = true;
            kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--zv") o.zv = value();
        else if (a == "--seed") o.seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--count") o.count = std::strtol(value().c_str(), nullptr, 10);
        else if (a == "--timeout") o.timeout = std::strtod(value().c_str(), nullptr);
        else if (a == "--jobs") o.jobs = std::atoi(value().c_str());
        else if (a == "--days") o.days = std::strtod(value().c_str(), nullptr);
        else if (a == "--full-at-cores") o.full_at_cores = std::atoi(value().c_str());
        else if (a == "--work") o.work = value();
        else if (a == "--replay") o.replay = std::strtol(value().c_str(), nullptr, 10);
        else if (a == "--out") o.out = value();
        else if (a == "--strict") o.strict = true;
        else if (a.rfind("--", 0) == 0) usage("unknown option " + a);
        else o.cases.push_back(a);
    }
    if (o.zv.empty()) usage("--zv is required");
    if (o.cases.empty()) usage("no case folder given");
    if (o.timeout <= 0 || o.days <= 0 || o.count < 0) usage("bad --timeout, --days or --count");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    o.zv = fs::absolute(o.zv).string();
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = std::max(1, CPU_COUNT(&allowed));
    if (o.jobs <= 0) o.jobs = cores;
    if (o.full_at_cores > 0 && cores < o.full_at_cores) o.count = o.count * cores / o.full_at_cores;

    const bool own_work = o.work.empty();
    const fs::path work = own_work ? fs::temp_directory_path() / ("zv_fuzz_" + std::to_string(getpid()))
                                   : fs::absolute(o.work);
    fs::create_directories(work);

    // Case set-up: copy, shorten, and check that the unmutated run is clean.
    std::vector<Case> cases;
    for (std::size_t k = 0; k < o.cases.size(); ++k) {
        const fs::path from = o.cases[k];
        if (!fs::is_directory(from) || !fs::exists(from / "zv_con.npt")) {
            std::cerr << "zv_fuzz: " << from << " is not a case folder (no zv_con.npt)\n";
            return 2;
        }
        Case c;
        c.name = "case" + std::to_string(k + 1);
        c.base = work / "base" / c.name;
        copy_case(from, c.base);
        if (!shorten(c.base / "zv_con.npt", o.days)) {
            std::cerr << "zv_fuzz: " << from << ": no run-time record R001 in zv_con.npt\n";
            return 2;
        }
        for (const auto& e : fs::directory_iterator(c.base))
            if (is_input_file(e.path())) c.files.push_back(e.path().filename().string());
        std::sort(c.files.begin(), c.files.end());
        const fs::path check = work / "check" / c.name;
        copy_case(c.base, check);
        // Each input file's access time is put before its modification
        // time, so that reading it moves the access time on (also on a
        // file system mounted "relatime"): the files the run did not read
        // are not worth mutating.
        for (const std::string& f : c.files) {
            struct stat st {};
            if (stat((check / f).c_str(), &st) != 0) continue;
            timespec times[2] = {st.st_mtim, st.st_mtim};
            times[0].tv_sec -= 100;
            utimensat(AT_FDCWD, (check / f).c_str(), times, 0);
        }
        bool timed_out = false;
        const int status = wait_for(start_zv(o.zv, check), o.timeout, timed_out);
        std::vector<std::string> read;
        for (const std::string& f : c.files) {
            struct stat st {};
            if (stat((check / f).c_str(), &st) == 0 && st.st_atim.tv_sec >= st.st_mtim.tv_sec) read.push_back(f);
        }
        if (!read.empty()) c.files = read;  // none seen read: the access times are not kept
        const Outcome out = classify(status, timed_out, check, c, Mutant{k, "-", "none"});
        if (!out.kind.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const std::string why =
                out.kind.empty() ? "exit " + std::to_string(WEXITSTATUS(status)) : out.kind + ": " + out.detail;
            std::cerr << "zv_fuzz: the unmutated case " << from << " does not run cleanly (" << why << "); see "
                      << check << "\n";
            return 2;
        }
        fs::remove_all(check);
        std::cout << "case " << k + 1 << ": " << from.string() << " (" << c.files.size() << " input files read)\n";
        cases.push_back(std::move(c));
    }

    if (o.replay >= 0) {
        const fs::path dir = o.out.empty() ? fs::absolute("zv_fuzz_" + std::to_string(o.replay)) : fs::absolute(o.out);
        copy_case(cases[drawn_case(o.seed, o.replay, cases.size())].base, dir);
        const Mutant m = mutate(o.seed, o.replay, cases, dir);
        bool timed_out = false;
        const int status = wait_for(start_zv(o.zv, dir), o.timeout, timed_out);
        const Outcome out = classify(status, timed_out, dir, cases[m.case_index], m);
        std::cout << "seed " << o.seed << " mutant " << o.replay << ": case " << m.case_index + 1 << " "
                  << o.cases[m.case_index] << ", " << m.file << ", " << m.change << "\n"
                  << "folder " << dir.string() << "\n"
                  << "status " << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                                     : "signal " + std::to_string(WTERMSIG(status)))
                  << ", " << (out.kind.empty() ? "no finding" : out.kind + ": " + out.detail) << "\n"
                  << "console:\n" << read_file(dir / "zv_console.txt");
        if (own_work) fs::remove_all(work);
        return out.kind.empty() || (!o.strict && out.kind == "model-stop") ? 0 : 1;
    }

    const auto began = std::chrono::steady_clock::now();
    std::map<std::string, long> by_kind;
    long findings = 0, done = 0, next = 0;
    std::vector<Running> running;
    while (next < o.count || !running.empty()) {
        while (next < o.count && static_cast<int>(running.size()) < o.jobs) {
            Running r;
            r.mutant = next++;
            r.dir = work / ("m" + std::to_string(r.mutant));
            copy_case(cases[drawn_case(o.seed, r.mutant, cases.size())].base, r.dir);
            r.what = mutate(o.seed, r.mutant, cases, r.dir);
            r.pid = start_zv(o.zv, r.dir);
            r.deadline = std::chrono::steady_clock::now() + seconds_of(o.timeout);
            running.push_back(std::move(r));
        }
        bool reaped = false;
        for (std::size_t i = 0; i < running.size();) {
            Running& r = running[i];
            int status = 0;
            const pid_t w = waitpid(r.pid, &status, WNOHANG);
            if (w == 0) {
                if (!r.timed_out && std::chrono::steady_clock::now() > r.deadline) {
                    r.timed_out = true;
                    kill(-r.pid, SIGKILL);
                }
                ++i;
                continue;
            }
            const Case& c = cases[r.what.case_index];
            const Outcome out = classify(status, r.timed_out, r.dir, c, r.what);
            ++done;
            if (!out.kind.empty()) {
                const bool finding = o.strict || out.kind != "model-stop";
                if (finding) ++findings;
                ++by_kind[out.kind];
                std::cout << (finding ? "FINDING " : "REPORT ") << out.kind << " seed " << o.seed << " mutant "
                          << r.mutant << ": case " << r.what.case_index + 1 << " " << r.what.file << ", "
                          << r.what.change << "\n    " << out.detail << "\n"
                          << std::flush;
            }
            fs::remove_all(r.dir);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            reaped = true;
        }
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "zv_fuzz: seed " << o.seed << ", " << done << " mutants over " << cases.size() << " case(s) in "
              << static_cast<long>(seconds) << " s with " << o.jobs << " jobs: " << findings << " finding(s)";
    for (const auto& [kind, n] : by_kind) std::cout << ", " << kind << " " << n;
    if (!o.strict && by_kind.count("model-stop")) std::cout << " (model-stop reported, not counted)";
    std::cout << "\n";
    if (own_work) fs::remove_all(work);
    return findings == 0 ? 0 : 1;
}
