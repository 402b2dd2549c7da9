// Leftovers of writes that died: a process that dies in the middle of a save leaves its
// temporary file beside the target. The next save of the same target, by any writer, removes
// it; the temporary file of a process that still writes stays, and so does every file of
// another name, target or machine.
#include "platform/file_contents.h"

#include "support/temp_dir.h"

#include <xandril/xandril.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using test_support::TempDir;

// The names in folder other than the target's.
std::set<std::string> Others(const TempDir& dir, const std::string& target)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != target)
            names.insert(entry.path().filename().string());
    return names;
}

struct Writer {
    const char* name;
    // Begins a write to path and never ends it (in a child process, which then dies).
    std::function<void(const std::string&)> begin;
    // A whole save of path; true when it succeeded.
    std::function<bool(const std::string&)> save;
};

const Writer kWriters[] = {
    {"file replacement",
     [](const std::string& path) {
         (new platform::FileReplacement(path))->Write("halb");
     },
     [](const std::string& path) { return platform::ReplaceFileContents(path, "neu"); }},
    {"XML writer",
     [](const std::string& path) {
         (new ns_xandril::XMLWriteModul)->streamToFile(path);
     },
     [](const std::string& path) {
         ns_xandril::XMLWriteModul writer;
         writer.writeString("Name", "", "neu");
         return writer.writeToFile(path);
     }},
};

// A child process that begins a write with writer and stays alive until Release.
class Writing {
public:
    Writing(const Writer& writer, const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_hold) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            writer.begin(path);
            char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
            ::close(m_hold[1]);
            n = ::read(m_hold[0], &byte, 1); // until the parent lets go
            ::_exit(0);                        // dies in the middle of its write
        }
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(m_hold[0]);
    }
    ~Writing() { Release(); }
    // Lets the child die; once this returns its process no longer runs.
    void Release()
    {
        if (m_pid <= 0)
            return;
        ::close(m_hold[1]);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_hold[2] = {-1, -1};
};

// Every pair of writers: the leftover of one is removed by the next save of the other, while
// its process runs it stays.
TEST(TemporaryFiles, ASaveRemovesTheLeftoverOfADeadWriterOnly)
{
    for (const Writer& leaving : kWriters) {
        for (const Writer& saving : kWriters) {
            SCOPED_TRACE(std::string(leaving.name) + " left, " + saving.name + " saves");
            TempDir dir;
            const std::string path = dir.file("projekt.pxml");
            ASSERT_TRUE(saving.save(path));
            Writing child(leaving, path);
            const std::set<std::string> leftover = Others(dir, "projekt.pxml");
            ASSERT_EQ(leftover.size(), 1u);
            EXPECT_EQ(leftover.begin()->rfind("projekt.pxml.tmp-", 0), 0u) << *leftover.begin();

            ASSERT_TRUE(saving.save(path));
            EXPECT_EQ(Others(dir, "projekt.pxml"), leftover) << "the file of a running write";

            child.Release();
            ASSERT_TRUE(saving.save(path));
            EXPECT_TRUE(Others(dir, "projekt.pxml").empty()) << "the file of a write that died";
        }
    }
}

// Files that only resemble a leftover of the target stay: those of another target, another
// machine, another name pattern, and anything that is no regular file.
TEST(TemporaryFiles, FilesOfAnotherKindStay)
{
    TempDir dir;
    const std::string path = dir.file("daten.txt");
    std::string dead;
    {
        Writing child(kWriters[0], path);
        child.Release();
        const std::set<std::string> left = Others(dir, "daten.txt");
        ASSERT_EQ(left.size(), 1u);
        dead = *left.begin(); // "daten.txt.tmp-<host>-<pid>-<n>" of a dead process
    }
    const std::string tail = dead.substr(std::string("daten.txt.tmp-").size());
    const std::string host = tail.substr(0, tail.find('-'));
    const std::string pidAndCount = tail.substr(host.size());
    const std::string otherHost = host == "00000000" ? "11111111" : "00000000";
    const std::set<std::string> staying = {
        "andere.txt.tmp-" + tail,                  // another target
        "daten.txt.tmp-" + otherHost + pidAndCount, // another machine
        "daten.txt.tmp" + tail,                     // another pattern
        "daten.txt.tmp-" + tail + "x",              // not a count
        "daten.txt.tmp-" + host + "--1",            // no process
        "daten.txt.bak",
    };
    for (const std::string& name : staying)
        std::ofstream(dir.file(name)) << "x";
    const std::string folder = "daten.txt.tmp-" + host + pidAndCount + "0";
    std::filesystem::create_directory(dir.file(folder));

    ASSERT_TRUE(platform::ReplaceFileContents(path, "neu"));
    std::set<std::string> expected = staying;
    expected.insert(folder);
    EXPECT_EQ(Others(dir, "daten.txt"), expected);
}

} // namespace
