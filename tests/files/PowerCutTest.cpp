// Every operation that writes a save, cut off by a power cut before each of
// its calls that change the disk, and after its last. A child process (the
// operation: vormel-save or files_power_cut_driver) runs under an interposer
// (powercut/PowerCutJournal.c) that journals every write, new length, rename,
// removal, creation and flush under the test's folder and ends the process
// before the chosen call. The page cache survives such an end; a power cut
// does not. So the journal is replayed into a model of the disk, which knows
// for each file the data last flushed (fsync, fdatasync) and for each folder
// the entries last flushed, and builds the disks that a power cut could leave:
// nothing unflushed kept, all of it kept, and each file's unflushed data and
// each folder's unflushed entries lost alone or kept alone. Each disk is put
// in the test's folder (the save keeps its file, so that its record still
// names it), and the next load must find the save as it was or as the
// operation left it, byte for byte, and say it was put back exactly when it
// was; every backup holds a save as it was.
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/Messages.h"
#include "files/SaveError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Fixture;

namespace {

// The files and folders under a folder, by their path relative to it: a
// file's bytes, or none for a folder.
using Tree = std::map<QString, std::optional<QByteArray>>;

Tree ReadTree(const QString& root) {
    Tree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            tree[relative] = std::nullopt;
        } else {
            tree[relative] = ReadFile(path);
        }
    }
    return tree;
}

// The paths that two trees hold differently, for messages.
std::string Differences(const Tree& a, const Tree& b) {
    std::string paths;
    for (const Tree* tree : {&a, &b}) {
        for (const auto& [path, bytes] : *tree) {
            const Tree& other = tree == &a ? b : a;
            const auto it = other.find(path);
            if ((it == other.end() || it->second != bytes) &&
                (tree == &a || a.find(path) == a.end())) {
                paths += " " + path.toStdString();
            }
        }
    }
    return paths;
}

// Puts the tree in root: what is not in it is removed, every file in it is
// written in place where it is already there (so that it stays the same
// file) and made where not.
void PutTree(const QString& root, const Tree& tree) {
    const Tree now = ReadTree(root);
    for (auto it = now.rbegin(); it != now.rend(); ++it) { // a folder's files before it
        const auto wanted = tree.find(it->first);
        if (wanted == tree.end() || wanted->second.has_value() != it->second.has_value()) {
            const QString path = QDir(root).filePath(it->first);
            ASSERT_TRUE(it->second ? QFile::remove(path) : QDir().rmdir(path)) << qPrintable(path);
        }
    }
    for (const auto& [relative, bytes] : tree) {
        const QString path = QDir(root).filePath(relative);
        if (!bytes) {
            ASSERT_TRUE(QDir().mkpath(path)) << qPrintable(path);
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << qPrintable(path);
        ASSERT_TRUE(file.resize(bytes->size()) && file.write(*bytes) == bytes->size())
            << qPrintable(path);
    }
}

// One call of the journal, as PowerCutJournal.c writes it.
struct JournalEntry {
    enum Kind : std::int32_t {
        Open = 1,
        Close,
        Write,
        Truncate,
        Rename,
        Unlink,
        Mkdir,
        Rmdir,
        Fsync,
        Fdatasync
    };
    std::int32_t Kind;
    std::int32_t Fd;
    std::int64_t A;
    QString Path;
    QByteArray More; // a write's data, a rename's new path
};

std::vector<JournalEntry> ReadJournal(const QString& path) {
    struct Head {
        std::int32_t Kind;
        std::int32_t Fd;
        std::int64_t A;
        std::uint32_t Path;
        std::uint32_t More;
    };
    const QByteArray bytes = ReadFile(path);
    std::vector<JournalEntry> entries;
    qsizetype at = 0;
    while (at + static_cast<qsizetype>(sizeof(Head)) <= bytes.size()) {
        Head head{};
        std::memcpy(&head, bytes.constData() + at, sizeof head);
        at += sizeof head;
        const QByteArray name = bytes.mid(at, head.Path);
        at += head.Path;
        entries.push_back(
            {head.Kind, head.Fd, head.A, QString::fromUtf8(name), bytes.mid(at, head.More)});
        at += head.More;
    }
    EXPECT_EQ(at, bytes.size()) << "a journal entry cut short";
    return entries;
}

// The disk as the calls left it: for each file its data now and as last
// flushed, for each folder its entries now and as last flushed. Node 0 is the
// test's folder.
class DiskModel {
public:
    explicit DiskModel(const Tree& start) {
        Nodes_.push_back({true, {}, {}, {}, {}});
        for (const auto& [path, bytes] : start) {
            const int node = Add(path, !bytes.has_value());
            if (bytes) {
                Nodes_[node].Data = Nodes_[node].Durable = *bytes;
            }
        }
        for (Node& node : Nodes_) {
            node.DurableEntries = node.Entries;
        }
    }

    // Applies one call; an error when it does not fit the model.
    std::optional<std::string> Apply(const JournalEntry& e) {
        Describe(e);
        switch (e.Kind) {
        case JournalEntry::Open: {
            int node = Find(e.Path);
            if (node < 0) {
                if ((e.A & O_CREAT) == 0) {
                    return "opened a file that the model does not have: " + e.Path.toStdString();
                }
                node = Add(e.Path, false);
            }
            if ((e.A & O_TRUNC) != 0) {
                Nodes_[node].Data.clear();
            }
            Fds_[e.Fd] = node;
            return std::nullopt;
        }
        case JournalEntry::Close:
            Fds_.erase(e.Fd);
            return std::nullopt;
        case JournalEntry::Rename: {
            const int node = Find(e.Path);
            if (node < 0) {
                return "renamed a name the model does not have: " + e.Path.toStdString();
            }
            Unlink(e.Path);
            Unlink(QString::fromUtf8(e.More));
            Link(QString::fromUtf8(e.More), node);
            return std::nullopt;
        }
        case JournalEntry::Unlink:
        case JournalEntry::Rmdir:
            if (Find(e.Path) < 0) {
                return "removed a name the model does not have: " + e.Path.toStdString();
            }
            Unlink(e.Path);
            return std::nullopt;
        case JournalEntry::Mkdir:
            Add(e.Path, true);
            return std::nullopt;
        default:
            break;
        }
        const auto fd = Fds_.find(e.Fd);
        if (fd == Fds_.end()) {
            return "a call on a descriptor the model does not know";
        }
        Node& node = Nodes_[fd->second];
        switch (e.Kind) {
        case JournalEntry::Write: {
            const qsizetype offset = e.A < 0 ? node.Data.size() : e.A;
            if (node.Data.size() < offset + e.More.size()) {
                node.Data.resize(offset + e.More.size(), '\0');
            }
            node.Data.replace(offset, e.More.size(), e.More);
            break;
        }
        case JournalEntry::Truncate:
            node.Data.resize(e.A, '\0');
            break;
        case JournalEntry::Fsync:
        case JournalEntry::Fdatasync:
            node.Durable = node.Data;
            node.DurableEntries = node.Entries;
            break;
        default:
            return "an unknown call in the journal";
        }
        return std::nullopt;
    }

    // The files whose data and the folders whose entries differ from what
    // was last flushed.
    std::vector<int> Unflushed() const {
        std::vector<int> nodes;
        for (int n = 0; n < static_cast<int>(Nodes_.size()); ++n) {
            if (Nodes_[n].Data != Nodes_[n].Durable ||
                Nodes_[n].Entries != Nodes_[n].DurableEntries) {
                nodes.push_back(n);
            }
        }
        return nodes;
    }

    // The disk after a power cut in which the unflushed changes of the nodes
    // that kept chooses reached the disk and the others' were lost.
    Tree After(const std::function<bool(int)>& kept) const {
        Tree tree;
        Walk(0, QString(), kept, tree);
        return tree;
    }

    // The last call that changed the disk or flushed, for messages.
    const std::string& LastCall() const { return LastCall_; }

    // The node's path now, for messages.
    QString NameOf(int node) const {
        for (const auto& [path, n] : Paths(0, QString())) {
            if (n == node) {
                return path.isEmpty() ? QStringLiteral("the test's folder") : path;
            }
        }
        return QStringLiteral("a file no longer named");
    }

private:
    struct Node {
        bool Folder;
        QByteArray Data;
        QByteArray Durable;
        std::map<QString, int> Entries;
        std::map<QString, int> DurableEntries;
    };

    // The folder and the last name of a path.
    std::pair<int, QString> Parent(const QString& path) const {
        const qsizetype slash = path.lastIndexOf(u'/');
        return {slash < 0 ? 0 : Find(path.left(slash)), path.mid(slash + 1)};
    }
    int Find(const QString& path) const {
        int node = 0;
        for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
            const auto it = Nodes_[node].Entries.find(part);
            if (it == Nodes_[node].Entries.end()) {
                return -1;
            }
            node = it->second;
        }
        return node;
    }
    int Add(const QString& path, bool folder) {
        Nodes_.push_back({folder, {}, {}, {}, {}});
        const int node = static_cast<int>(Nodes_.size()) - 1;
        Link(path, node);
        return node;
    }
    void Link(const QString& path, int node) {
        const auto [folder, name] = Parent(path);
        Nodes_[folder].Entries[name] = node;
    }
    void Unlink(const QString& path) {
        const auto [folder, name] = Parent(path);
        if (folder >= 0) {
            Nodes_[folder].Entries.erase(name);
        }
    }
    std::map<QString, int> Paths(int node, const QString& path) const {
        std::map<QString, int> paths{{path, node}};
        for (const auto& [name, child] : Nodes_[node].Entries) {
            paths.merge(Paths(child, path.isEmpty() ? name : path + u'/' + name));
        }
        return paths;
    }
    void Walk(int node, const QString& path, const std::function<bool(int)>& kept,
              Tree& tree) const {
        const bool keep = kept(node);
        for (const auto& [name, child] :
             keep ? Nodes_[node].Entries : Nodes_[node].DurableEntries) {
            const QString childPath = path.isEmpty() ? name : path + u'/' + name;
            if (Nodes_[child].Folder) {
                tree[childPath] = std::nullopt;
                Walk(child, childPath, kept, tree);
            } else {
                tree[childPath] = kept(child) ? Nodes_[child].Data : Nodes_[child].Durable;
            }
        }
    }

    void Describe(const JournalEntry& e) {
        static const char* const kCalls[] = {"",          "open",   "close",    "write",
                                             "ftruncate", "rename", "unlink",   "mkdir",
                                             "rmdir",     "fsync",  "fdatasync"};
        if (e.Kind == JournalEntry::Close ||
            (e.Kind == JournalEntry::Open && (e.A & (O_CREAT | O_TRUNC)) == 0) || e.Kind < 1 ||
            e.Kind > JournalEntry::Fdatasync) {
            return;
        }
        const auto fd = Fds_.find(e.Fd);
        const QString path = !e.Path.isEmpty() || fd == Fds_.end() ? e.Path : NameOf(fd->second);
        LastCall_ = "after the " + std::string(kCalls[e.Kind]) + " of " + path.toStdString();
    }

    std::vector<Node> Nodes_;
    std::map<int, int> Fds_;
    std::string LastCall_ = "before any call";
};

// The disks a power cut at this point could leave, each with what it is.
std::vector<std::pair<std::string, Tree>> DisksOfCut(const DiskModel& model) {
    std::vector<std::pair<std::string, Tree>> disks;
    std::set<Tree> seen;
    const auto add = [&](const std::string& what, const std::function<bool(int)>& kept) {
        Tree tree = model.After(kept);
        if (seen.insert(tree).second) {
            disks.emplace_back(what, std::move(tree));
        }
    };
    add("nothing unflushed reached the disk", [](int) { return false; });
    add("everything reached the disk", [](int) { return true; });
    for (const int n : model.Unflushed()) {
        const std::string name = model.NameOf(n).toStdString();
        add("only " + name + " lost its unflushed changes", [n](int m) { return m != n; });
        add("only " + name + " kept its unflushed changes", [n](int m) { return m == n; });
    }
    return disks;
}

// The test's folder: the game's folder with the save, and the data folder.
struct Scene {
    QTemporaryDir Dir;
    QString Root = QDir(Dir.path()).canonicalPath() + QStringLiteral("/disk");
    QString Game = Root + QStringLiteral("/game");
    QString SavePath = Game + QStringLiteral("/Save01.fts");
    QString DataHome = Root + QStringLiteral("/data");
    QString Journal = QDir(Dir.path()).canonicalPath() + QStringLiteral("/journal");
    QString EditorFolder() const { return DataHome + QStringLiteral("/vormel-editor"); }
    QString SaveRelative() const { return QDir(Root).relativeFilePath(SavePath); }
};

constexpr int kCutStatus = 77; // the interposer's status at the cut

struct ChildRun {
    int Status = -1;
    QString Errors;
};

// Runs program with args over the scene; cutAt 0: to its end.
ChildRun RunProgram(const Scene& scene, const QString& program, const QStringList& args, int cutAt,
                    bool journal) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), scene.DataHome);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (journal) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(POWERCUT_LIBRARY));
        env.insert(QStringLiteral("VORMEL_POWERCUT_FOLDER"), scene.Root);
        env.insert(QStringLiteral("VORMEL_POWERCUT_JOURNAL"), scene.Journal);
        env.insert(QStringLiteral("VORMEL_POWERCUT_AT"), QString::number(cutAt));
        // The interposer is no sanitized library: it may come before the
        // sanitizer's run-time library.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

struct Operation {
    const char* What;
    // Brings the scene to where the operation starts, without the journal.
    void (*Prepare)(const Scene&);
    // The program and its arguments.
    std::pair<QString, QStringList> (*Command)(const Scene&);
    // The write its rollback record tells of.
    RecordedWrite Write = RecordedWrite::Save;
};

void Set(const Scene& scene, const QStringList& assignments) {
    const ChildRun run =
        RunProgram(scene, QStringLiteral(VORMEL_SAVE_PATH),
                   QStringList{QStringLiteral("set"), scene.SavePath} + assignments, 0, false);
    ASSERT_EQ(run.Status, 0) << run.Errors.toStdString();
}

void FreshSave(const Scene& scene) {
    ASSERT_TRUE(QDir().mkpath(scene.Game) && QDir().mkpath(scene.DataHome));
    ASSERT_TRUE(WriteFile(scene.SavePath, PatternImage(27000)));
}

void SavedOnce(const Scene& scene) {
    FreshSave(scene);
    Set(scene, {QStringLiteral("ItemCounts[1]=9"), QStringLiteral("Fleet[12].Name=先の艦隊")});
}

std::pair<QString, QStringList> SetNeighbours(const Scene& scene) {
    return {QStringLiteral(VORMEL_SAVE_PATH),
            {QStringLiteral("set"), scene.SavePath, QStringLiteral("Platoon[5].Name=第五小隊"),
             QStringLiteral("Platoon[6].Name=第六小隊"), QStringLiteral("Ms[0].Ap=321"),
             QStringLiteral("ItemCounts[4]=7")}};
}

const Operation kOperations[] = {
    {"set, the first save: the data folder, its backup and its record file made", &FreshSave,
     &SetNeighbours},
    {"set, a later save: a second backup, the record file written over", &SavedOnce,
     &SetNeighbours},
    {"the editor's save of a field of each table", &FreshSave,
     [](const Scene& scene) {
         return std::pair{QStringLiteral(POWERCUT_DRIVER),
                          QStringList{QStringLiteral("save"), scene.SavePath}};
     }},
    {"a scenario change",
     [](const Scene& scene) {
         FreshSave(scene);
         ASSERT_TRUE(WriteFile(scene.Game + QStringLiteral("/C01.BaK"), SnapshotImage(1)));
     },
     [](const Scene& scene) {
         return std::pair{QStringLiteral(POWERCUT_DRIVER),
                          QStringList{QStringLiteral("scenario"), scene.SavePath, scene.Game,
                                      QStringLiteral("1")}};
     },
     RecordedWrite::ScenarioChange},
    {"a restore of a backup of another length: the save cut back to it",
     [](const Scene& scene) {
         SavedOnce(scene);
         ASSERT_TRUE(WriteFile(scene.SavePath, ReadFile(scene.SavePath) + QByteArray(300, 'g')));
     },
     [](const Scene& scene) {
         return std::pair{QStringLiteral(VORMEL_SAVE_PATH),
                          QStringList{QStringLiteral("restore"), scene.SavePath}};
     },
     RecordedWrite::Restore},
    {"a restore of the newest backup", &SavedOnce,
     [](const Scene& scene) {
         return std::pair{QStringLiteral(VORMEL_SAVE_PATH),
                          QStringList{QStringLiteral("restore"), scene.SavePath}};
     },
     RecordedWrite::Restore},
};

// The backups under the data folder: their paths relative to the test's
// folder, without the temporary files of copies not finished.
std::vector<QString> Backups(const Tree& tree) {
    std::vector<QString> backups;
    for (const auto& [path, bytes] : tree) {
        if (bytes && path.contains(QStringLiteral("/backups/")) &&
            !path.endsWith(QStringLiteral(".tmp"))) {
            backups.push_back(path);
        }
    }
    return backups;
}

// Loads the save as the editor does; the notice, or the load's failure.
std::string LoadNotice(const Scene& scene, QString& notice) {
    OpenSave save;
    save.Data.SavePath = scene.SavePath;
    try {
        ReadSave(save);
    } catch (const SaveFileError& error) {
        return "the load failed: " + error.Message.toStdString();
    }
    notice = save.Known.LoadNotice;
    return {};
}

// Checks the disk left in the scene: the next load finds the save old or
// new (new once the operation had ended) and says truly what it did; a second load finds nothing to
// do; every backup holds a save as it was. The first fault found, or nothing.
std::optional<std::string> CheckDisk(const Scene& scene, const QByteArray& old,
                                     const QByteArray& done, bool finished, const Tree& start,
                                     RecordedWrite write) {
    const QByteArray before = ReadFile(scene.SavePath);
    QString notice;
    if (std::string failure = LoadNotice(scene, notice); !failure.empty()) {
        return failure;
    }
    const QByteArray after = ReadFile(scene.SavePath);
    if (finished && after != done) {
        return std::string("the operation had ended and said so, and the save is not as it left "
                           "it");
    }
    if (after != old && after != done) {
        return std::string("the save is neither as it was nor as the operation left it") +
               (after == before ? " (the load left it as the cut did)" : "");
    }
    const QString expected = after != before ? RolledBackNotice(write) : QString();
    if (notice != expected) {
        return "the load said \"" + notice.toStdString() + "\" where it " +
               (after != before ? "put the save back" : "left the save as it was");
    }
    if (std::string failure = LoadNotice(scene, notice);
        !failure.empty() || !notice.isEmpty() || ReadFile(scene.SavePath) != after) {
        return "the second load did not find the save settled: " + failure + notice.toStdString();
    }
    const Tree disk = ReadTree(scene.Root);
    for (const QString& backup : Backups(disk)) {
        const auto earlier = start.find(backup);
        if (*disk.at(backup) != old &&
            (earlier == start.end() || earlier->second != disk.at(backup))) {
            return "the backup " + backup.toStdString() + " holds no save that was";
        }
    }
    return std::nullopt;
}

// Runs the operation to its end, then cut before each of its calls, and
// checks every disk each cut could leave.
void CheckEveryCut(const Operation& op) {
    const Scene scene;
    ASSERT_TRUE(scene.Dir.isValid());
    ASSERT_NO_FATAL_FAILURE(op.Prepare(scene)) << op.What;
    Seams().RecordFolder = scene.EditorFolder() + QStringLiteral("/rollback");
    const Tree start = ReadTree(scene.Root);
    const QByteArray old = *start.at(scene.SaveRelative());
    const auto [program, args] = op.Command(scene);

    // The operation to its end, without the journal: what it leaves.
    const ChildRun whole = RunProgram(scene, program, args, 0, false);
    ASSERT_EQ(whole.Status, 0) << op.What << ": " << whole.Errors.toStdString();
    const QByteArray done = ReadFile(scene.SavePath);
    ASSERT_NE(done, old) << op.What;

    // Cut before call 1, 2, …, and at last after the end (the operation
    // ended, and nothing flushed more).
    bool finished = false;
    std::set<std::string> faults;
    int cut = 1;
    std::size_t disks = 0;
    for (; !finished; ++cut) {
        ASSERT_NO_FATAL_FAILURE(PutTree(scene.Root, start));
        QFile::remove(scene.Journal);
        const ChildRun run = RunProgram(scene, program, args, cut, true);
        finished = run.Status == 0;
        ASSERT_TRUE(finished || run.Status == kCutStatus)
            << op.What << ", cut before call " << cut << ": status " << run.Status << " "
            << run.Errors.toStdString();
        DiskModel model(start);
        for (const JournalEntry& entry : ReadJournal(scene.Journal)) {
            const std::optional<std::string> misfit = model.Apply(entry);
            ASSERT_FALSE(misfit) << op.What << ", cut before call " << cut << ": " << *misfit;
        }
        const std::string where =
            std::string(op.What) + (finished ? ", after its end" : ", cut before call ") +
            (finished ? std::string() : std::to_string(cut)) + " (" + model.LastCall() + ")";
        // The journal holds every change: replayed whole, it is the disk.
        ASSERT_EQ(Differences(model.After([](int) { return true; }), ReadTree(scene.Root)),
                  std::string())
            << where << ": the journal misses a change to these";
        if (finished) {
            ASSERT_EQ(ReadFile(scene.SavePath), done) << where;
        }
        for (const auto& [what, disk] : DisksOfCut(model)) {
            ++disks;
            ASSERT_NO_FATAL_FAILURE(PutTree(scene.Root, disk));
            const std::optional<std::string> fault =
                CheckDisk(scene, old, done, finished, start, op.Write);
            // The first disk of each kind of fault is told (the kinds'
            // messages differ in their first words), and the cuts go on.
            if (fault && faults.insert(fault->substr(0, 14)).second) {
                ADD_FAILURE() << where << ", " << what << ": " << *fault;
            }
        }
    }
    std::printf("%s: %d calls, %zu disks checked\n", op.What, cut - 2, disks);
}

class PowerCutTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;
};

} // namespace

TEST_F(PowerCutTest, EveryOperationLeavesTheSaveOldOrNewAfterAPowerCutAtAnyCall) {
    for (const Operation& op : kOperations) {
        CheckEveryCut(op);
    }
}
