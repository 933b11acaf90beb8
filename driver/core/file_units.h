// Files addressed by unit number: a table from unit to open file with
// sequential formatted records (lines) or unformatted records (framed by a
// 4-byte little-endian length before and after). Files are bytes: nothing
// is re-encoded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zv {

enum class OpenStatus {
    Old,      // must exist; read from the first record
    Unknown,  // created, or an existing file truncated
    Append,   // created if missing, positioned after the last record
};

enum class RecordForm { Formatted, Unformatted };

class UnitFile {
public:
    UnitFile(int unit, std::string name, std::FILE* fp, RecordForm form);
    ~UnitFile();
    UnitFile(const UnitFile&) = delete;
    UnitFile& operator=(const UnitFile&) = delete;

    int unit() const { return unit_; }
    const std::string& name() const { return name_; }
    RecordForm form() const { return form_; }
    // Number of the record last read or written (1 = first line of the file).
    long record_number() const { return record_; }

    // Reads the next line without its line end (a trailing CR is dropped).
    // Returns false at the end of the file.
    bool read_line(std::string& line);
    void write_line(std::string_view line);
    bool read_unformatted(std::string& bytes);
    void write_unformatted(std::span<const char> bytes);

    void rewind();
    // Moves back before the record last read, so that it is read again or
    // replaced (with everything after it) by the next write.
    void backspace();
    void flush();
    bool at_end();

private:
    void prepare_write();
    void raise_io(const std::string& what) const;

    int unit_;
    std::string name_;
    std::FILE* fp_;
    RecordForm form_;
    long record_ = 0;
    long last_start_ = -1;  // file offset at which the last record read began
    bool reading_ = true;   // last operation was a read (or none)
    char* getline_buf_ = nullptr;
    std::size_t getline_cap_ = 0;
};

class FileUnits {
public:
    FileUnits() = default;
    FileUnits(const FileUnits&) = delete;
    FileUnits& operator=(const FileUnits&) = delete;
    ~FileUnits();

    // Opens name on unit (closing whatever that unit had open). A missing
    // file with status Old ends the run with a message naming unit and file.
    UnitFile& open(int unit, const std::string& name, OpenStatus status,
                   RecordForm form = RecordForm::Formatted);
    UnitFile& get(int unit);  // the unit must be open
    UnitFile* find(int unit);
    bool is_open(int unit) const { return files_.count(unit) != 0; }
    void close(int unit, bool delete_file = false);
    void flush_all();
    void close_all();

private:
    std::map<int, std::unique_ptr<UnitFile>> files_;
};

// Trailing blanks of a 72-character file-name field are not part of the name.
std::string file_name(std::string_view field);

}  // namespace zv
