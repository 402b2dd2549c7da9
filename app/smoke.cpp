// Smoke check: a spectrum goes into a spectrum tree, out to an XML file and back into a
// second tree. Prints one line; exit code 0 when it came back equal.
#include "core/spectrum.h"

#include <xandril/xandril.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The stored bytes are compared rather than the values, so NaN equals itself and 0.0 differs from
// -0.0. A point passes only when it came back bit for bit.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Equal(Spectrum& a, Spectrum& b)
{
    // The points are compared only when the counts match, so indexing b over a's range stays
    // inside it.
    if (a.GetName() != b.GetName() || a.GetComment() != b.GetComment() || a.GetColor() != b.GetColor()
        || a.GetPointCount() != b.GetPointCount())
        return false;
    for (int i = 0; i < a.GetPointCount(); ++i) {
        if (!SameBits(a[i].x, b[i].x) || !SameBits(a[i].y, b[i].y))
            return false;
    }
    return true;
}

void WriteTree(SpectrumTree& tree, const std::string& file)
{
    ns_xandril::XMLWriteModul writer;
    // All spectra go into one Spectrums group, each in its own Spectrum group, which is the layout
    // ReadTree walks.
    writer.enterGroup("Spectrums");
    for (Spectrum* s : tree.GetInserters()) {
        writer.enterGroup("Spectrum");
        s->writeToXML(writer);
        writer.leaveGroup();
    }
    writer.leaveGroup();
    if (!writer.writeToFile(file))
        throw std::runtime_error("cannot write " + file);
}

void ReadTree(SpectrumTree& tree, const std::string& file)
{
    ns_xandril::XMLReadModul reader;
    reader.readFromFile(file);
    // A file without a Spectrums group leaves the tree empty, which main then reports as changed.
    if (!reader.enterGroup("Spectrums"))
        return;
    if (reader.enterFirstGroup("Spectrum")) {
        do {
            auto* s = new Spectrum;
            s->readFromXML(reader);
            // A spectrum the tree refuses is deleted here; one it accepts is not freed here.
            if (!tree.AddInserter(s))
                delete s;
            // Leaving the group returns to the Spectrums level, so enterNextGroup can find the
            // next sibling.
            reader.leaveGroup();
        } while (reader.enterNextGroup());
    }
    reader.leaveGroup();
}

} // namespace

int main()
{
    // A write beyond the file-size limit fails with EFBIG instead of ending the check.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string path = "Messung:Serie 1:LED rot";
    auto* original = new Spectrum;
    original->SetName(path);
    original->SetComment("Rauchtest");
    original->SetColor(RGB(200, 30, 30));
    // This makes 401 points with x from 380 to 780 and a peak of 1 at i = 250 (x = 630). For
    // example, i = 270 gives 1 / (1 + 400 / 400) = 0.5.
    for (int i = 0; i <= 400; ++i)
        original->AddPoint(SPoint(380.0 + i, 1.0 / (1.0 + (i - 250) * (i - 250) / 400.0)));

    // The process id in the name keeps runs that happen at the same time from sharing a file.
    const auto file = (std::filesystem::temp_directory_path()
                       / ("orvanta-smoke-" + std::to_string(::getpid()) + ".xml")).string();
    bool equal = false;
    std::string problem;
    try {
        SpectrumTree first;
        first.AddInserter(original);
        WriteTree(first, file);
        SpectrumTree second;
        ReadTree(second, file);
        Spectrum* back = second.GetInserterByName(path);
        // Exactly one spectrum must come back and be found under the same name, so a rename or a
        // duplicate counts as changed.
        equal = back && second.GetInserters().size() == 1 && Equal(*original, *back);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // The overload that takes an error_code throws nothing, even when writing failed and no file
    // exists.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);

    if (!problem.empty())
        std::printf("Rauchtest: Fehler: %s\n", problem.c_str());
    else
        std::printf("Rauchtest: Spektrum \"%s\" kam %s aus Baum und XML-Datei zurück\n", path.c_str(),
                    equal ? "gleich" : "VERÄNDERT");
    // The exit code is 1 both after an exception and after a difference.
    return equal ? 0 : 1;
}
