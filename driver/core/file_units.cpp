/*
 * Keeps a table of open files by unit number and reads or writes them record by record through C
 * streams. FileUnits owns each UnitFile, and a UnitFile owns its stream, so erasing a table entry
 * closes the file. Each UnitFile remembers whether it was last reading, because the change to
 * writing cuts the file at the current position. Failed opens and broken records end the run
 * through fatal, while the end of the file is an ordinary false.
 */
#include "driver/core/file_units.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/core/fatal.h"

namespace zv {

namespace {

std::string describe(int unit, const std::string& name) {
    return "unit " + std::to_string(unit) + ", file \"" + name + "\"";
}

}  // namespace

// Trailing NULs are cut as well as blanks, but only blanks in front; a field of blanks gives an
// empty name.
std::string file_name(std::string_view field) {
    std::size_t b = 0, e = field.size();
    while (e > 0 && (field[e - 1] == ' ' || field[e - 1] == '\0')) --e;
    while (b < e && field[b] == ' ') ++b;
    return std::string(field.substr(b, e - b));
}

UnitFile::UnitFile(int unit, std::string name, std::FILE* fp, RecordForm form)
    : unit_(unit), name_(std::move(name)), fp_(fp), form_(form) {}

UnitFile::~UnitFile() {
    if (fp_) std::fclose(fp_);
    std::free(getline_buf_);
}

// Uses errno, so it must be called straight after the failing operation.
void UnitFile::raise_io(const std::string& what) const {
    fatal("input/output error: " + what + " on " + describe(unit_, name_) + ": " +
          std::strerror(errno));
}

// A last line without a line end still counts as a record.
bool UnitFile::read_line(std::string& line) {
    if (!reading_) {
        // Reading after writing: go on from the current position.
        std::fseek(fp_, 0, SEEK_CUR);
        reading_ = true;
    }
    // Stored in last_start_ only once the read succeeds, so backspace after the end of the file
    // still finds the last good record.
    const long start = std::ftell(fp_);
    // getline grows this buffer as needed and reuses it between calls; the destructor frees it.
    const ssize_t n = ::getline(&getline_buf_, &getline_cap_, fp_);
    // getline gives -1 both at the end and on an error, and ferror tells them apart.
    if (n < 0) {
        if (std::ferror(fp_)) raise_io("read failed");
        return false;
    }
    std::size_t len = static_cast<std::size_t>(n);
    if (len > 0 && getline_buf_[len - 1] == '\n') --len;
    if (len > 0 && getline_buf_[len - 1] == '\r') --len;
    line.assign(getline_buf_, len);
    last_start_ = start;
    ++record_;
    return true;
}

// Must run before each write. If one line of 10 bytes was read from a longer file, the file is cut
// to 10 bytes and the new record follows; later writes in a row skip the cut.
void UnitFile::prepare_write() {
    if (reading_) {
        // A sequential write replaces everything after the current position.
        const long pos = std::ftell(fp_);
        // Seeking drops the read-ahead, so the stream and the descriptor agree before the cut.
        std::fseek(fp_, pos, SEEK_SET);
        std::fflush(fp_);
        if (::ftruncate(fileno(fp_), pos) != 0) raise_io("truncate failed");
        reading_ = false;
    }
}

void UnitFile::write_line(std::string_view line) {
    prepare_write();
    if (!line.empty() && std::fwrite(line.data(), 1, line.size(), fp_) != line.size())
        raise_io("write failed");
    if (std::fputc('\n', fp_) == EOF) raise_io("write failed");
    ++record_;
}

bool UnitFile::read_unformatted(std::string& bytes) {
    if (!reading_) {
        std::fseek(fp_, 0, SEEK_CUR);
        reading_ = true;
    }
    const long start = std::ftell(fp_);
    unsigned char head[4];
    const std::size_t got = std::fread(head, 1, 4, fp_);
    if (got == 0) return false;
    if (got != 4) fatal("input/output error: truncated record on " + describe(unit_, name_));
    // The top byte is widened to unsigned first, as shifting it as an int could reach the sign
    // bit.
    const std::uint32_t len = head[0] | (head[1] << 8) | (head[2] << 16) |
                              (static_cast<std::uint32_t>(head[3]) << 24);
    bytes.resize(len);
    unsigned char tail[4];
    // The closing length must equal the opening one, otherwise the record counts as truncated.
    if (std::fread(bytes.data(), 1, len, fp_) != len || std::fread(tail, 1, 4, fp_) != 4 ||
        std::memcmp(head, tail, 4) != 0)
        fatal("input/output error: truncated record on " + describe(unit_, name_));
    last_start_ = start;
    ++record_;
    return true;
}

void UnitFile::write_unformatted(std::span<const char> bytes) {
    prepare_write();
    const auto len = static_cast<std::uint32_t>(bytes.size());
    // Low byte first: 300 bytes give 44, 1, 0, 0.
    const unsigned char frame[4] = {static_cast<unsigned char>(len & 0xff),
                                    static_cast<unsigned char>((len >> 8) & 0xff),
                                    static_cast<unsigned char>((len >> 16) & 0xff),
                                    static_cast<unsigned char>((len >> 24) & 0xff)};
    if (std::fwrite(frame, 1, 4, fp_) != 4 ||
        (len && std::fwrite(bytes.data(), 1, len, fp_) != len) ||
        std::fwrite(frame, 1, 4, fp_) != 4)
        raise_io("write failed");
    ++record_;
}

void UnitFile::rewind() {
    std::fflush(fp_);
    std::fseek(fp_, 0, SEEK_SET);
    // Counts as reading, so a write straight after a rewind empties the file first.
    reading_ = true;
    record_ = 0;
    last_start_ = -1;
}

void UnitFile::backspace() {
    if (last_start_ < 0)
        fatal("internal error: step back with no record read on " + describe(unit_, name_));
    std::fseek(fp_, last_start_, SEEK_SET);
    reading_ = true;
    // Only one step back is possible until another record is read.
    last_start_ = -1;
    --record_;
}

void UnitFile::flush() { std::fflush(fp_); }

bool UnitFile::at_end() {
    // Peeks one byte and puts it back, leaving the position unchanged.
    const int c = std::fgetc(fp_);
    if (c == EOF) return true;
    std::ungetc(c, fp_);
    return false;
}

FileUnits::~FileUnits() { close_all(); }

// The returned reference is valid until the unit is closed or opened again.
UnitFile& FileUnits::open(int unit, const std::string& name, OpenStatus status,
                          RecordForm form) {
    close(unit);
    std::FILE* fp = nullptr;
    switch (status) {
        case OpenStatus::Old:
            fp = std::fopen(name.c_str(), "r+b");
            // A file that cannot be opened for update may still be readable.
            if (!fp) fp = std::fopen(name.c_str(), "rb");
            if (!fp)
                fatal("open error: cannot open existing file on " + describe(unit, name) +
                      ": " + std::strerror(errno));
            break;
        case OpenStatus::Unknown:
            fp = std::fopen(name.c_str(), "w+b");
            if (!fp)
                fatal("open error: cannot create file on " + describe(unit, name) + ": " +
                      std::strerror(errno));
            break;
        case OpenStatus::Append:
            fp = std::fopen(name.c_str(), "r+b");
            if (!fp) fp = std::fopen(name.c_str(), "w+b");
            if (!fp)
                fatal("open error: cannot open file on " + describe(unit, name) + ": " +
                      std::strerror(errno));
            std::fseek(fp, 0, SEEK_END);
            break;
    }
    auto f = std::make_unique<UnitFile>(unit, name, fp, form);
    UnitFile& ref = *f;
    files_[unit] = std::move(f);
    return ref;
}

UnitFile& FileUnits::get(int unit) {
    UnitFile* f = find(unit);
    if (!f) fatal("internal error: unit " + std::to_string(unit) + " is not open");
    return *f;
}

UnitFile* FileUnits::find(int unit) {
    auto it = files_.find(unit);
    return it == files_.end() ? nullptr : it->second.get();
}

void FileUnits::close(int unit, bool delete_file) {
    auto it = files_.find(unit);
    if (it == files_.end()) return;
    // Copied because erasing destroys the UnitFile and its name; the file is closed before it is
    // removed.
    const std::string name = it->second->name();
    files_.erase(it);
    if (delete_file) std::remove(name.c_str());
}

void FileUnits::flush_all() {
    for (auto& [u, f] : files_) f->flush();
}

void FileUnits::close_all() { files_.clear(); }

}  // namespace zv
