#pragma once
// The numeric record of a clipboard object as the loaders create it: "ClpValues", a double
// array of the values, and "ClpRefs", a double array of as many ones; and the records of one
// clipboard load, made as its file is read.
#include "text_layer.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ClipboardObject;

namespace ns_param {
class Paramora;
}

namespace loadsave {

class ClipboardValues {
public:
    // Values whose room is counted with load's budget as it grows (null: not counted).
    explicit ClipboardValues(calc::LoadStream* load = nullptr);
    ~ClipboardValues();
    ClipboardValues(const ClipboardValues&) = delete;
    ClipboardValues& operator=(const ClipboardValues&) = delete;

    // False when the budget refuses room for the value.
    bool Add(double value);
    bool Empty() const { return m_values.empty(); }
    std::size_t Size() const { return m_values.size(); }

    // Adds both arrays (empty comment, default 0) when there is at least one value.
    void StoreIn(ClipboardObject& object) const;
    // What StoreIn allocates for the arrays, at most, beside the object.
    std::size_t StoreBytes() const;

private:
    calc::LoadStream* m_load;
    std::vector<double> m_values;
};

// The records of one clipboard load, made while its lines are read: each object is counted
// with the load's budget at what it holds, with its place in the tree. A field that the number
// rule refuses (number_text::ReadField: not one number as a whole, or beyond the doubles)
// refuses the file with a line naming it and its line.
class ClipboardRecords {
public:
    ClipboardRecords(calc::LoadStream& load, const LineReader& lines);
    ~ClipboardRecords();
    ClipboardRecords(const ClipboardRecords&) = delete;
    ClipboardRecords& operator=(const ClipboardRecords&) = delete;

    // The value of a field read with mark by the number rule (a point of work of the load);
    // nothing once the load stopped or, after the line naming it, for a field the rule
    // refuses.
    std::optional<double> Value(std::string_view field, char mark);
    // The values of the blank-separated fields of text; false as Value, or when the budget
    // refuses their room.
    bool BlankSeparated(std::string_view text, char mark, ClipboardValues& values);
    // A new object at path holding the record's values (if any); false when the budget
    // refuses it.
    bool Add(const std::string& path, const ClipboardValues& values);
    // An object made by the loader; false when the budget refuses it.
    bool Add(std::unique_ptr<ClipboardObject> object);

    std::vector<std::unique_ptr<ClipboardObject>>& Objects() { return m_objects; }
    calc::LoadStream& Load() const { return m_load; }
    // True once a value refused the file.
    bool Refused() const { return m_refused; }

private:
    calc::LoadStream& m_load;
    const LineReader& m_lines;
    std::vector<std::unique_ptr<ClipboardObject>> m_objects;
    bool m_refused = false;
};

// The "ClpValues" coefficients of a container; nothing when it has no double array of that name.
std::optional<std::span<const double>> ClipboardValuesOf(const ns_param::Paramora& parameters);

} // namespace loadsave
