#include "Services/Git/Index/GitIndexReader.h"
#include "Services/Git/Index/WorkTreeIndex.h"
#include "Support/GitSandbox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <set>

// The paths read from a work tree's index must be exactly what `git ls-files` lists there;
// where reading might differ, the reader gives no answer and git is asked.
namespace {

std::set<QByteArray> pathSet(const QList<QByteArray>& paths) { return {paths.cbegin(), paths.cend()}; }

std::set<QByteArray> gitListing(const GitSandbox& sandbox, const QString& top)
{
    std::set<QByteArray> paths;
    for (const QByteArray& path : sandbox.git(top, {"ls-files", "-z"}).split('\0'))
        if (!path.isEmpty())
            paths.insert(path);
    return paths;
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void replaceFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
}

// Writes a file whose name is any bytes, which a QString cannot carry.
void writeRawName(const QString& folder, const QByteArray& name)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "x", 1), 1);
    ::close(descriptor);
}

QString blobOf(const GitSandbox& sandbox, const QString& top, const QString& file)
{
    return QString::fromLatin1(sandbox.git(top, {"hash-object", "-w", "--", file}).trimmed());
}

// A path of more than 4095 bytes: the index's length field then holds its largest value.
QString longPath()
{
    QString path;
    for (int part = 0; part < 22; ++part)
        path += QString(200, QChar(u'a' + part)) + '/';
    return path + "leaf.txt";
}

// The index version git wrote.
int indexVersion(const QString& gitDirectory)
{
    const QByteArray index = fileContents(gitDirectory + "/index");
    return index.size() < 8 ? -1 : index.at(7);
}

struct RepositoryState {
    const char* name;
    // Makes the state in `sandbox`; returns the work tree's top.
    std::function<QString(const GitSandbox&)> make;
    // Whether the index is read (its paths must then equal git's listing).
    bool readable;
    // The index version expected, or 0 when not checked.
    int version = 0;
};

const RepositoryState repositoryStates[] = {
    {"PlainVersion2",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "src/main.c", "int main;");
         s.commitFile(top, "dist/bundle.js", "x");
         s.commitFile(top, "link-target", "x");
         return top;
     },
     true, 2},
    {"IntentToAddIsVersion3",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.writeFile(top, "build/planned.txt", "x");
         s.git(top, {"add", "-N", "--", "build/planned.txt"});
         return top;
     },
     true, 3},
    {"SkipWorktree",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "target/keep.txt", "x");
         s.git(top, {"update-index", "--skip-worktree", "--", "target/keep.txt"});
         return top;
     },
     true, 3},
    {"PrefixCompressedVersion4",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         for (const char* file : {"node_modules/a/index.js", "node_modules/a/lib.js", "node_modules/ab", "nodes.txt", "z"})
             s.writeFile(top, file, "x");
         s.git(top, {"add", "--force", "--", "."});
         s.git(top, {"update-index", "--index-version", "4"});
         s.git(top, {"add", "-N", "--", "."});
         return top;
     },
     true, 4},
    {"LongAndOddNamesVersion2",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         writeRawName(top, "odd\xff\xfe name\nwith a line break");
         writeRawName(top, "\xc3\xbc-\x80");
         s.git(top, {"add", "--", "."});
         const QString blob = blobOf(s, top, "README.md");
         s.git(top, {"update-index", "--add", "--cacheinfo", "100644," + blob + "," + longPath()});
         return top;
     },
     true, 2},
    {"LongNamesVersion4",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         const QString blob = blobOf(s, top, "README.md");
         s.git(top, {"update-index", "--add", "--cacheinfo", "100644," + blob + "," + longPath()});
         s.git(top, {"update-index", "--add", "--cacheinfo", "100644," + blob + "," + longPath() + "2"});
         s.git(top, {"update-index", "--add", "--cacheinfo", "100644," + blob + ",short"});
         s.git(top, {"update-index", "--index-version", "4"});
         return top;
     },
     true, 4},
    {"UnmergedStages",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.git(top, {"switch", "--quiet", "-c", "other"});
         s.commitFile(top, "dist/conflict.txt", "theirs\n");
         s.git(top, {"switch", "--quiet", "main"});
         s.commitFile(top, "dist/conflict.txt", "ours\n");
         s.git(top, {"merge", "--quiet", "other"}, 1);
         return top;
     },
     true},
    {"SubmoduleGitlink",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         const QString head = s.revision(top);
         s.git(top, {"update-index", "--add", "--cacheinfo", "160000," + head + ",vendor/lib"});
         return top;
     },
     true},
    {"LinkedWorktree",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "build/out.txt", "x");
         s.git(top, {"worktree", "add", "--quiet", "-b", "feature", "../linked"});
         s.commitFile(s.filePath("linked"), "linked-only.txt", "x");
         return s.filePath("linked");
     },
     true},
    {"EmptyIndex",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.git(top, {"rm", "-r", "--cached", "--quiet", "."});
         return top;
     },
     true},
    {"NoIndexYet",
     [](const GitSandbox& s) {
         const QString top = s.folder().makeFolder("repo");
         s.git(top, {"init", "--quiet"});
         return top;
     },
     false},
    {"SplitIndex",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "dist/a.js", "x");
         s.git(top, {"update-index", "--split-index"});
         s.commitFile(top, "dist/b.js", "x");
         return top;
     },
     false},
    {"SparseIndex",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "in/a.txt", "x");
         s.commitFile(top, "out/deep/b.txt", "x");
         s.git(top, {"sparse-checkout", "set", "--cone", "--sparse-index", "in"});
         return top;
     },
     false},
    {"CorruptByte",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "dist/bundle.js", "x");
         QByteArray index = fileContents(top + "/.git/index");
         const qsizetype at = index.indexOf("dist/bundle.js");
         index[at] = 'D';
         replaceFile(top + "/.git/index", index);
         return top;
     },
     false},
    {"Truncated",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.commitFile(top, "dist/bundle.js", "x");
         const QByteArray index = fileContents(top + "/.git/index");
         replaceFile(top + "/.git/index", index.first(index.size() - 30));
         return top;
     },
     false},
    {"Sha256Repository",
     [](const GitSandbox& s) {
         const QString top = s.folder().makeFolder("repo");
         s.git(top, {"init", "--quiet", "--object-format=sha256"});
         s.commitFile(top, "dist/bundle.js", "x");
         return top;
     },
     false},
    {"ConfigurationIncludesAnotherFile",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         s.git(top, {"config", "include.path", "../shared.config"});
         return top;
     },
     false},
    {"IndexIsALink",
     [](const GitSandbox& s) {
         const QString top = s.makeRepository("repo");
         QFile::rename(top + "/.git/index", top + "/.git/real-index");
         QFile::link(top + "/.git/real-index", top + "/.git/index");
         return top;
     },
     false},
};

void PrintTo(const RepositoryState& state, std::ostream* out) { *out << state.name; }

class WorkTreeIndexStates : public ::testing::TestWithParam<RepositoryState> {};

TEST_P(WorkTreeIndexStates, ReadsWhatGitListsOrGivesNoAnswer)
{
    const RepositoryState& state = GetParam();
    GitSandbox sandbox;
    const QString top = QFileInfo(state.make(sandbox)).canonicalFilePath();
    ASSERT_FALSE(top.isEmpty());
    if (state.version != 0) {
        EXPECT_EQ(indexVersion(top + "/.git"), state.version);
    }

    const auto read = WorkTreeIndex::entryPaths(top);
    if (state.readable) {
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(pathSet(*read), gitListing(sandbox, top));
    } else {
        EXPECT_FALSE(read);
    }
}

INSTANTIATE_TEST_SUITE_P(WorkTreeIndex, WorkTreeIndexStates, ::testing::ValuesIn(repositoryStates),
                         [](const auto& info) { return std::string(info.param.name); });

// The index file alone: what git would refuse, or not wholly hold, is never read as a listing.
QByteArray withChecksum(QByteArray withoutHash)
{
    return withoutHash + QCryptographicHash::hash(withoutHash, QCryptographicHash::Sha1);
}

TEST(GitIndexReader, RefusesWhatGitRefusesOrCouldNotHoldWhole)
{
    GitSandbox sandbox;
    const QString top = sandbox.makeRepository("repo");
    sandbox.commitFile(top, "dist/bundle.js", "x");
    const QByteArray index = fileContents(top + "/.git/index");
    const QByteArray body = index.first(index.size() - 20);
    const std::set<QByteArray> listed{"README.md", "dist/bundle.js"};

    ASSERT_TRUE(GitIndexReader::entryPaths(index));
    EXPECT_EQ(pathSet(*GitIndexReader::entryPaths(index)), listed);
    // Git writes no checksum with index.skipHash: all zeros.
    const auto unhashed = GitIndexReader::entryPaths(body + QByteArray(20, '\0'));
    ASSERT_TRUE(unhashed);
    EXPECT_EQ(pathSet(*unhashed), listed);
    // An optional extension git does not know (capital first letter) is skipped.
    const auto optional = GitIndexReader::entryPaths(withChecksum(body + QByteArray("ZZZZ\0\0\0\4abcd", 12)));
    ASSERT_TRUE(optional);
    EXPECT_EQ(pathSet(*optional), listed);

    QByteArray version5 = body;
    version5[7] = 5;
    QByteArray tooManyEntries = body;
    tooManyEntries[11] = char(tooManyEntries[11] + 1);
    const QList<std::pair<const char*, QByteArray>> refused{
        {"empty", QByteArray()},
        {"header only", index.first(12)},
        {"other signature", withChecksum("DIRX" + body.mid(4))},
        {"version 5", withChecksum(version5)},
        {"one entry more than there is", withChecksum(tooManyEntries)},
        {"required extension git does not know", withChecksum(body + QByteArray("abcd\0\0\0\0", 8))},
        {"split index", withChecksum(body + QByteArray("link\0\0\0\0", 8))},
        {"sparse index", withChecksum(body + QByteArray("sdir\0\0\0\0", 8))},
        {"extension longer than the file", withChecksum(body + QByteArray("TREE\0\0\1\0", 8))},
        {"bytes left over", withChecksum(body + QByteArray("TRE", 3))},
        {"bad checksum", body + QByteArray(19, '\0') + '\1'},
    };
    for (const auto& [name, contents] : refused) {
        EXPECT_FALSE(GitIndexReader::entryPaths(contents)) << name;
    }
}

} // namespace
