#pragma once
// SpectraSet: an ordered list of named spectra (N x 1 vectors) on one wavelength grid, and
// its "Speks:" text file:
//
//   Speks:               2             176             400             750               2
//   Rot :
//          0.0000000       0.1250000  ... eight values per line, "%16.7f" ...
//
// The header holds the spectrum count, the point count and start, end and step in nm; a
// value that is not a whole number of nm is written with "%16.10g". A field whose text fills
// its 16 characters or more (a value of 1e7 and up, -1e6 and down) gets one blank before it,
// so that fields stay apart. Files are written with CR LF; the reader takes LF, CR LF and CR
// and resamples linearly onto the set's grid. It reads the file in blocks (calc::LoadStream)
// with the bar and the abort of the engine's host. It refuses a token or name line longer
// than 64 KiB, and a file it has no memory for. What a load holds (its spectra so far and the
// values of the spectrum it reads) stays within the load budget (calc::LoadBudget), counted
// before each allocation; a file of which not one spectrum fits is refused before reading. A
// failed read fails the load, as does a value that is no finite number (one too large for a
// double among them; one below the doubles' range reads as 0). A failed load, also one
// refused for the budget or aborted, keeps the spectra read before the failure.

#include "engine/ls_matrix.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ModuleInterface;
namespace calc {
class LoadStream;
}

// Room for the vectors of a set: blocks of many vectors each, filled in order, so that a set of
// millions of spectra takes a few hundred allocations. A block holds twice as many vectors as
// the one before, up to kBlockBytes; blocks from kMappedBytes on are mapped in huge pages where
// the system has them (fresh memory faulted in page by page cost a large load most of its
// time). Vectors keep their place until the blocks are freed.
class SpectrumBlocks {
public:
    static constexpr std::size_t kBlockBytes = std::size_t(8) << 20;
    static constexpr std::size_t kMappedBytes = kBlockBytes / 2;

    SpectrumBlocks() = default;
    ~SpectrumBlocks();
    SpectrumBlocks(const SpectrumBlocks&) = delete;
    SpectrumBlocks& operator=(const SpectrumBlocks&) = delete;

    // What a vector of rows x 1 takes in a block: what a load counts for it. A block's room is
    // counted as its vectors come: the room of the last block beyond them (less than
    // kBlockBytes, mostly never written) is given back when a load ends.
    static std::size_t VectorBytes(int rows);
    // Vectors of rows x 1 the next block holds: twice the last block's, at least one.
    std::size_t NextBlockCount(int rows) const;
    // Whether the last block has room for one more vector of rows x 1.
    bool HasRoom(int rows) const;
    // Adds a block of count vectors of rows x 1; false when there is no memory for it.
    bool AddBlock(int rows, std::size_t count);
    // A new rows x 1 vector (uninitialised) in the last block, which has room (HasRoom).
    LSMatrix Place(int rows);
    // Gives back the room of the last block beyond its vectors. vectors are the set's, in the
    // order placed: those of the last block are its last ones and follow the block if it moves.
    void Trim(std::vector<LSMatrix>& vectors);
    // Frees the last block; false when there is none.
    bool FreeLast();
    void Clear()
    {
        while (FreeLast()) {
        }
    }
    void Swap(SpectrumBlocks& other) noexcept { m_blocks.swap(other.m_blocks); }

private:
    struct Block {
        char* memory;
        std::size_t bytes; // room
        std::size_t used;  // bytes of its vectors
        std::size_t count; // its vectors
        std::size_t stride; // bytes a vector takes in it
        bool mapped;
    };
    std::vector<Block> m_blocks;
};

class SpectraSet {
public:
    // An empty set on the global grid.
    SpectraSet();
    // As above, then LoadFromFile(fileName); its result is not reported.
    explicit SpectraSet(const std::string& fileName);
    virtual ~SpectraSet();

    SpectraSet(const SpectraSet&) = delete;
    SpectraSet& operator=(const SpectraSet&) = delete;

    // Drops every spectrum; the grid stays.
    void Clear();
    // Exchanges the spectra, names and grids of the two sets: a set handed on without a copy.
    void Swap(SpectraSet& other) noexcept
    {
        std::swap(XStart, other.XStart);
        std::swap(XEnd, other.XEnd);
        std::swap(XStep, other.XStep);
        std::swap(PointCount, other.PointCount);
        m_names.swap(other.m_names);
        m_spectra.swap(other.m_spectra);
        m_blocks.Swap(other.m_blocks); // the vectors live there
    }
    // Appends a copy of vector under name. An empty set first takes the global grid again.
    // A vector that is not PointCount x 1 is not added.
    void AddSpectrum(const std::string& name, const LSMatrix vector);

    int GetCount() const { return static_cast<int>(m_spectra.size()); }
    // The name at index; empty outside 0 .. count - 1.
    std::string GetName(int index) const;
    // The vector at index, still owned by the set; null outside 0 .. count - 1.
    LSMatrix GetSpectrum(int index) const;
    // The first spectrum named exactly name; null when there is none.
    LSMatrix FindSpectrum(const std::string& name) const;

    // Divides every spectrum by the largest value of the whole set, a negative one too;
    // nothing happens when that value is 0 or not finite (no division by zero, no NaN), nor
    // when a finite value would leave the doubles (no infinity).
    void Normalize();

    // Writes the "Speks:" file (CR LF) through a temporary file renamed over fileName.
    // Refuses, writing nothing, a name or value that could not be read back.
    bool SaveToFile(const std::string& fileName) const;
    // Replaces the spectra by those of the file, resampled onto the global grid, which the
    // set takes first. A failed load keeps the spectra read before the failure.
    bool LoadFromFile(const std::string& fileName);
    // As LoadFromFile, but the set takes the grid the file was written on and keeps the
    // values as stored. For the shared colour tables, loaded once per process (maybe while a
    // window paints): no bar, no events, no abort; the lines go to the engine's host.
    bool LoadFromFileOnFileGrid(const std::string& fileName);
    // LoadFromFile for a file the user chose: a failure, whatever its cause (not a spectra
    // file, a damaged table, no such file), logs the load-failure line naming the file once,
    // in the error colour unless the loader already logged it, with the reason of a file
    // that cannot be opened; an aborted load logs its hint only.
    bool LoadChosenFile(const std::string& fileName);

    // The memory a load may hold: the budget of every reader (calc::LoadBudget, the run
    // budget unless a test set a smaller one); bytes 0 or less gives the run budget back.
    static double LoadBudget();
    static void SetLoadBudget(double bytes);

    // The grid of the set in micrometres and its point count.
    double XStart;
    double XEnd;
    double XStep;
    int PointCount;

private:
    // How a failed load ended: its failure line logged, aborted by the user, why the file
    // could not be opened.
    struct Outcome {
        bool failureLogged = false;
        bool aborted = false;
        std::string reason;
    };
    // A load through host (its bar, abort and log).
    bool Load(const std::string& fileName, bool onFileGrid, ModuleInterface* host, Outcome& outcome);
    bool Read(const std::string& fileName, bool onFileGrid, ModuleInterface* host, Outcome& outcome);
    // Empties the set for a load, letting the window's events through, and takes the global grid.
    void EmptyForLoad(calc::LoadStream& load);
    // Resamples values read on the file's grid (filePoints from fileStart to fileEnd) onto the
    // set's grid and keeps them under name. kNoRoom: the load's budget or the memory refused
    // them; kNoMatrix: no matrix could be made.
    enum class Kept { kKept, kNoRoom, kNoMatrix };
    // gridX: the wavelength of each point of the set's grid.
    Kept Keep(calc::LoadStream& load, std::string& name, const std::vector<double>& values, int filePoints,
              double fileStart, double fileEnd, const std::vector<double>& gridX);
    void TakeGlobalGrid();
    // The grid of a file whose table is kept as it stands.
    void TakeGrid(double start, double end, double step, int points);

    std::vector<std::string> m_names;
    std::vector<LSMatrix> m_spectra; // in m_blocks
    SpectrumBlocks m_blocks;
};

// Linear resampling of the m values v on the grid from fileStart to fileEnd onto out, n
// points from start to end: point i is at i*(end - start)/(n - 1) + start (start for n = 1).
// Points outside the file's range get 0; a one-point file gives its value only at its own
// wavelength. Values beyond the end of v count as 0.
void ResampleSpectrum(const double* v, int m, int valueCount, double fileStart, double fileEnd,
                      double* out, int n, double start, double end);
