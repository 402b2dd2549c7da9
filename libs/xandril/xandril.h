#pragma once
// Xandril: XML files as nested named groups holding keyed values, each with a comment.
// A writer builds a document in memory and writes it to a file; a reader parses a
// file and walks its groups. Group and key names are free text (blanks, ":", umlauts).
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ns_xandril {

// Groups nest at most this many levels below the root in a document the reader accepts; a
// deeper document is refused while it is parsed, as a file that cannot be read. Every reader
// of nested groups above (parameter containers, project trees) relies on this one bound.
inline constexpr int kMaxNesting = 256;

// Past this many open groups the writer indents no further, so that deep documents do not
// grow with the square of their depth.
inline constexpr int kMaxIndentLevel = 32;

// A text as UTF-8: valid UTF-8 stays as it is, every other byte is taken as Windows-1252
// (text files of the Windows version). The rule the reader and writer apply to names and
// values, for other readers of such files.
std::string TextToUtf8(std::string_view text);

// The other way, for files that must be Windows-1252: the byte of the character at text[i],
// read as TextToUtf8 reads it (a byte that is not part of valid UTF-8 is already a
// Windows-1252 byte), with the bytes it takes in length; -1 when Windows-1252 has no byte
// for the character. Utf8ToCp1252(TextToUtf8(b)) == b for every byte string b.
int Cp1252At(std::string_view text, std::size_t i, std::size_t& length);
// The whole text in Windows-1252; a character without a byte becomes replacement.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// The one rule of every reader for a number text: std::from_chars (general format, "." as
// the mark) on [begin, end), except for a value beyond the doubles. One too small for them
// reads as 0 of its sign (ec success); one too large gives the infinity of its sign with ec
// result_out_of_range, so that each reader handles it as it handles a value that is no finite
// number. ptr is behind the number in both cases.
std::from_chars_result ReadDecimal(const char* begin, const char* end, double& value);

// Raised by XMLReadModul::readFromFile for a file that cannot be read as XML.
class XMLException : public std::runtime_error {
public:
    explicit XMLException(const std::string& what);
    ~XMLException() override;
};

// Raised by XMLReadModul's reads when their source or watch stopped the parse.
class XMLReadStopped : public XMLException {
public:
    explicit XMLReadStopped(const std::string& what);
    ~XMLReadStopped() override;
};

// Watches a parse while it reads its input: told the bytes read so far and the heap the
// reader's groups, keys and arrays take so far; false stops the parse.
using ReadWatch = std::function<bool(std::uint64_t bytesRead, std::uint64_t bytesHeld)>;

// Watches the handing over of a long array: told the characters of its text taken so far and
// the length of the text; false stops it.
using ArrayWatch = std::function<bool(std::size_t done, std::size_t total)>;

// Where a parse gets its document from and whom it tells how it goes. The reader parses the
// blocks as they come (no copy of the document, no document tree of libxml2): groups and keys
// are kept compact, and arrays are converted into doubles while their text is parsed.
class ReadSource {
public:
    virtual ~ReadSource();
    // The next block of the document; empty at its end (or once the source stopped). A block
    // stays valid until the next call.
    virtual std::string_view Next() = 0;
    // The document's size in bytes, 0 when unknown: an array's declared count reserves no more
    // than the bytes left can hold.
    virtual std::uint64_t Size() const { return 0; }
    // Told the bytes read so far and the heap the reader holds now (platform::HeapBytes of its
    // allocations): after every few tens of kilobytes of the document, whenever an array's
    // storage grew and after every taken group. False stops the parse.
    virtual bool Step(std::uint64_t bytesRead, std::uint64_t bytesHeld);
    // Whether the reader may grow to bytesHeld; asked before an array's storage is made, which
    // then grows in smaller steps (and is refused through Step when even they do not fit).
    virtual bool Fits(std::uint64_t bytesHeld);
};

class XMLBaseModul {
public:
    XMLBaseModul();
    virtual ~XMLBaseModul();
    XMLBaseModul(const XMLBaseModul&) = delete;
    XMLBaseModul& operator=(const XMLBaseModul&) = delete;
};

class XMLWriteModul : public XMLBaseModul {
public:
    XMLWriteModul();
    // A writer built beside another reader or writer; it starts with an empty document.
    XMLWriteModul(XMLBaseModul& other, bool flag);
    ~XMLWriteModul() override;

    // Opens a new child group of the current group and makes it current.
    bool enterGroup(const std::string& name);
    // Back to the parent group; false at the top.
    bool leaveGroup();

    void writeString(const std::string& key, const std::string& comment, const std::string& value);
    void writeInt(const std::string& key, const std::string& comment, int value);
    void writeInt(const std::string& key, const std::string& comment, int value, int min, int max);
    void writeDouble(const std::string& key, const std::string& comment, double value);
    void write1DDoubleArray(const std::string& key, const std::string& comment, const double* values, int count);

    // From now on the document goes, while it is built, in blocks into a temporary file beside
    // path, so that it never stands whole in memory; writeToFile(path) completes that file.
    // The writer is then written once, to path only. False (the document stays in memory)
    // when the temporary file cannot be created.
    bool streamToFile(const std::string& path);

    // Writes the whole document (to a temporary file, renamed over the target).
    // False when it could not be written; an existing file then stays whole.
    bool writeToFile(const std::string& path);

    // The error number (errno) of the step that failed the file last: making the temporary
    // file, writing, syncing, closing or renaming it; 0 when none failed.
    int lastError() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Tests: from now on every writer fails to make or write its file with this error number,
// as a folder without write permission or a full disk would (0: files work again).
void SetFileErrorForTesting(int error);

class XMLReadModul : public XMLBaseModul {
public:
    XMLReadModul();
    ~XMLReadModul() override;

    // Parses the file; throws XMLException naming the file and the reason. A failed read keeps
    // the document read before.
    void readFromFile(const std::string& path);
    // The same under a watch, asked every few tens of kilobytes; XMLReadStopped once it says stop.
    void readFromFile(const std::string& path, const ReadWatch& watch);
    // Parses a document held in memory; name stands for it in messages. Throws
    // XMLException as readFromFile does.
    void readFromMemory(std::string_view data, const std::string& name);
    // The same under a watch, asked every few tens of kilobytes; XMLReadStopped once it says stop.
    void readFromMemory(std::string_view data, const std::string& name, const ReadWatch& watch);
    // Parses the blocks of source; name stands for the document in messages. XMLReadStopped
    // when the source stopped the parse, XMLException when the document cannot be read.
    void readFromSource(ReadSource& source, const std::string& name);

    // Hands every group at path (group names below the root element; each name but the last
    // stands for the first group of that name, the last for every group of that name) to take
    // as soon as the parse has read it whole, with the reader standing in that group (it
    // cannot leave it). The group then leaves the document, so that a reader of many objects
    // holds one at a time. take returns false to stop the parse (XMLReadStopped); an exception
    // it throws stops the parse and comes out of the read. Takers stay for every later read.
    void takeGroups(std::vector<std::string> path, std::function<bool(XMLReadModul&)> take);

    // Enters the first child group of that name; false (and stays) when none.
    bool enterGroup(const std::string& name);
    // Walks the child groups of one name in document order. Each group level keeps
    // its own position, so walks nest. A failed enterNextGroup stays where it is.
    bool enterFirstGroup(const std::string& name);
    bool enterNextGroup();
    // Enters the first child group of that name that no earlier call of this function
    // entered from the same parent group: the k-th call for one name under one parent
    // enters the k-th group of that name. False (and stays) when there is none left.
    bool enterUnclaimedGroup(const std::string& name);
    // The names of the child groups of the current group that enterUnclaimedGroup has not
    // entered, in document order: what no reader of claimed groups took.
    std::vector<std::string> unclaimedGroups();
    bool leaveGroup();

    // Each returns true when the key stands in the current group with a value of
    // the right kind; otherwise false and the outputs are unchanged. A key written
    // without min and max leaves those outputs unchanged.
    bool readString(std::string_view key, std::string& value);
    bool readString(std::string_view key, std::string& comment, std::string& value);
    bool readInt(std::string_view key, std::string& comment, int& value);
    bool readInt(std::string_view key, std::string& comment, int& value, int& min, int& max);
    bool readDouble(std::string_view key, std::string& comment, double& value);
    // Allocates the array with new[]; the caller frees it with delete[].
    // On failure values is null and count 0.
    bool read1DDoubleArray(std::string_view key, std::string& comment, double*& values, int& count);
    bool read1DDoubleArray(std::string_view key, std::string& comment, std::vector<double>& values);
    // The fields of an array key one by one, for data that must not be lost whole for one
    // bad field: a field that is no number (another program's text for an undefined value,
    // such as 1.#QNAN) reads as NaN, a number too large for the doubles as the infinity of its
    // sign, one too small as 0 (ReadDecimal), and every field of the text is taken whatever
    // count the key declares. False, and values empty, only when the
    // current group has no array of that key.
    bool read1DDoubleArrayFields(std::string_view key, std::vector<double>& values);
    // The same under a watch, told of the array handed over; when it says stop, values is
    // left empty and the result is false.
    bool read1DDoubleArrayFields(std::string_view key, std::vector<double>& values, const ArrayWatch& watch);
    // As read1DDoubleArrayFields, but without a copy: the fields as the reader holds them,
    // valid while the reader stands in the current group.
    bool viewArrayFields(std::string_view key, std::span<const double>& values);
    // The number of fields of an array key, what read1DDoubleArrayFields would take; false
    // (count 0) when the current group has no array of that key.
    bool countArrayFields(std::string_view key, std::size_t& count);
    // The heap the current group and everything in it take.
    std::uint64_t groupBytes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// A list of texts with one chosen index, kept by enumeration parameters and shown in combo boxes.
class XMLEnumClass {
public:
    XMLEnumClass();
    virtual ~XMLEnumClass();
    XMLEnumClass(const XMLEnumClass&);
    XMLEnumClass& operator=(const XMLEnumClass&);

    // Appends an entry; its index is the order of adding.
    void addEntry(const std::string& text);
    // False and no change for an index outside 0..count-1.
    bool setIndex(int index);
    int getIndex() const;
    int getEntryCount() const;
    // The text of entry i; empty outside the entries.
    std::string getEntry(int i) const;
    void clearEntries();

private:
    std::vector<std::string> m_entries;
    int m_index = 0;
};

} // namespace ns_xandril
