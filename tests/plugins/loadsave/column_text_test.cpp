// The column text of the spectrum loader read without a host: the spectra and names it gives,
// and the fault that refuses a text.
#include "column_text.h"
#include "messages.h"
#include "text_layer.h"

#include "core/load_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace loadsave;

namespace {

using Points = std::vector<std::pair<double, double>>;

// Flattens a spectrum into (x, y) pairs through its index operator, so that a whole curve can be
// compared with one EXPECT_EQ and is printed as a list when it differs.
Points PointsOf(const Spectrum& spectrum)
{
    Points points;
    for (int i = 0; i < spectrum.GetPointCount(); ++i)
        points.emplace_back(spectrum[i].x, spectrum[i].y);
    return points;
}

// Parses an in-memory text with no host: a LoadStream opened on the text feeds a LineReader, and
// the parser fills read and fault through the references while returning whether it accepted the
// text.
bool Parse(std::string_view text, const ColumnSettings& settings, ColumnSpectra& read, ColumnFault& fault)
{
    calc::LoadStream load(nullptr, "spalten.txt", "Spektren");
    load.OpenText(text);
    LineReader lines(load);
    return ParseColumnText(lines, load, settings, read, fault);
}

} // namespace

TEST(ColumnText, SpectraPerColumnWithTheNameLineByPosition)
{
    // Separator ";", wavelength factor 2.0, names taken from the file, base name "G". The
    // expectations show the factor multiplying each wavelength (400 gives 800, 410 gives 820) and
    // the base name prefixing each spectrum name as "G:".
    const ColumnSettings settings{";", 2.0, true, "G"};
    ColumnSpectra read;
    ColumnFault fault;
    // The first line starts with the separator, so it is the name line, and its fields name the
    // columns by position. The text also has CRLF ends, a blank line, a row with leading spaces
    // and a row with only two values.
    ASSERT_TRUE(Parse(";A;;C\r\n400;1;2;3\r\n\r\n  410;4;5\r\n420;7;8;9\r\n", settings, read, fault));
    ASSERT_EQ(read.spectra.size(), 3u);
    // An empty name gets a generated one.
    EXPECT_EQ(read.spectra[0]->GetName(), "G:A");
    EXPECT_EQ(read.spectra[1]->GetName(), "G:Spec1");
    EXPECT_EQ(read.spectra[2]->GetName(), "G:C");
    EXPECT_EQ(PointsOf(*read.spectra[0]), (Points{{800, 1}, {820, 4}, {840, 7}}));
    EXPECT_EQ(PointsOf(*read.spectra[1]), (Points{{800, 2}, {820, 5}, {840, 8}}));
    // The short row adds no point to the last spectrum and is reported.
    EXPECT_EQ(PointsOf(*read.spectra[2]), (Points{{800, 3}, {840, 9}}));
    EXPECT_TRUE(read.missing);
    EXPECT_EQ(fault.error, nullptr);
}

TEST(ColumnText, AFaultGivesItsErrorLineOrTheLineAndFieldOfTheBadValue)
{
    const struct {
        const char* name;
        std::string text;
        const char* separator;
        const char* error;
        int line;
        const char* field;
    } rows[] = {
        {"empty text", "", ";", msg::kFileMaybeOpen, 0, ""},
        {"separator not used", "400 1 2\n", ";", msg::kSeparatorNotUsedSpectra, 0, ""},
        {"two name lines", "x;a\ny;b\n410;1\n", ";", msg::kDataLineUnreadable, 0, ""},
        {"no value column", "400;\n", ";", msg::kDataLineUnreadable, 0, ""},
        {"bad value in the first data line", "400;1;zwei\n", ";", nullptr, 1, "zwei"},
        {"bad value after a blank line", "400;1\n\n410;1\n420;1x\n", ";", nullptr, 4, "1x"},
        {"bad wavelength", "400 1\r\n41O 2\r\n", " ", nullptr, 2, "41O"},
        {"value beyond the doubles", "400;1\n410;2e308\n", ";", nullptr, 2, "2e308"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ColumnSpectra read;
        ColumnFault fault;
        EXPECT_FALSE(Parse(row.text, ColumnSettings{row.separator, 1.0, false}, read, fault));
        EXPECT_EQ(fault.error, row.error);
        EXPECT_EQ(fault.line, row.line);
        EXPECT_EQ(fault.field, row.field);
        // OutOfRange must be the cause exactly for the one field that overflows a double, and must
        // not be the cause for any other row.
        EXPECT_EQ(fault.cause == number_text::FieldCause::OutOfRange, std::string(row.field) == "2e308");
    }
}
