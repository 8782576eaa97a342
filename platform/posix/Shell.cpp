// SPDX-License-Identifier: MIT
#include "platform/Shell.h"

#include "platform/Directory.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;

// The shell, as the desktop offers it: documents and addresses go to the desktop's opener
// (xdg-open) once the desktop says it has an application for them; a program is started
// directly with an argument vector. No text is ever put into a shell command line.
// The answers are the Windows shell's codes: below 32 a failure, 42 success.

namespace host {

namespace {

constexpr int kStarted = 42;
constexpr int kOutOfMemory = 8;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kBadFormat = 11;
constexpr int kNoAssociation = 31;
constexpr int kCorrupt = 0;

int codeOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kFileNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return kAccessDenied;
    case ENOEXEC:
    case EISDIR:
    case ELIBBAD:
        return kBadFormat;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
        return kOutOfMemory;
    default:
        return kCorrupt;
    }
}

// How long the desktop's opener is waited for: long enough to see it fail (no application for
// the type, one that needs a terminal the desktop lacks), short enough not to be felt. An opener
// still running then has started its application.
constexpr int kOpenerWaitMs = 1000;

struct Spawned
{
    int error = 0; // the errno of a failed start, 0 when it started
    std::optional<int> exitCode; // when it ended within the wait, how
};

// Starts program (searched on PATH when it holds no slash) with these arguments in directory
// (the program's own when empty), waits up to waitMs for it to end, and leaves it running
// otherwise. A thread waits for a child still running, so that no zombie is left when it ends.
Spawned spawn(const QByteArray &program, const QList<QByteArray> &arguments,
              const QByteArray &directory, int waitMs)
{
    QList<QByteArray> encoded { program };
    encoded.append(arguments);
    std::vector<char *> argv;
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

    // The child starts with no blocked signals and the default handling of the ones the
    // toolkit may have set aside.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    Spawned spawned;
    spawned.error = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned.error != 0)
        return spawned;

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            spawned.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return spawned;
        }
        if (done < 0 && errno != EINTR)
            return spawned;
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return spawned;
}

// The shell's answer for the desktop's opener: started, or the failure its exit code tells.
int openerResult(const Spawned &spawned)
{
    if (spawned.error != 0 || !spawned.exitCode || *spawned.exitCode == 0)
        return spawned.error != 0 ? kNoAssociation : kStarted;
    // 2: a file named does not exist; 1, 3, 4: no tool, no application or one that failed.
    return *spawned.exitCode == 2 ? kFileNotFound : kNoAssociation;
}

int startOpener(const QByteArray &target, const QByteArray &directory)
{
    return openerResult(spawn("xdg-open", { target }, directory, kOpenerWaitMs));
}

// The desktop file of the application registered for this type, from `xdg-mime query
// default`; nullopt when xdg-mime cannot be run.
std::optional<QString> defaultApplication(const QString &mimeType)
{
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(u"xdg-mime"_s, { u"query"_s, u"default"_s, mimeType });
    if (!query.waitForStarted())
        return std::nullopt;
    // A bounded wait: the script answers in a few hundredths of a second.
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// Whether the desktop registers an application for this type; true when it cannot be asked,
// so that the opener gets its chance.
bool hasApplicationFor(const QString &mimeType)
{
    const std::optional<QString> application = defaultApplication(mimeType);
    return !application || !application->isEmpty();
}

// "mailto", "http" or "https" in lower case when file is such an address, else empty.
QByteArray urlScheme(const QByteArray &file)
{
    const qsizetype colon = file.indexOf(':');
    if (colon <= 0)
        return QByteArray();
    const QByteArray scheme = file.left(colon).toLower();
    if (scheme == "mailto" || scheme == "http" || scheme == "https")
        return scheme;
    return QByteArray();
}

int openUrl(const QByteArray &scheme, const QByteArray &file)
{
    // The desktop's handler names are lower case; "MailTo:" would find none.
    const QByteArray url = scheme + file.mid(scheme.size());
    bool handled = hasApplicationFor(u"x-scheme-handler/"_s % QString::fromLatin1(scheme));
    if (!handled && scheme != "mailto") {
        // The opener falls back to the browser the system names.
        handled = !qEnvironmentVariableIsEmpty("BROWSER")
            || !QStandardPaths::findExecutable(u"x-www-browser"_s).isEmpty()
            || !QStandardPaths::findExecutable(u"www-browser"_s).isEmpty();
    }
    if (!handled)
        return kNoAssociation;
    return startOpener(url, QByteArray());
}

QByteArray absolutePath(const QByteArray &file, const QByteArray &directory)
{
    if (file.startsWith('/'))
        return file;
    return childPath(directory.isEmpty() ? currentDirectory() : directory, file);
}

bool exists(const QByteArray &path, struct stat *info = nullptr)
{
    struct stat scratch;
    return ::stat(path.constData(), info ? info : &scratch) == 0;
}

bool isDirectory(const QByteArray &path)
{
    struct stat info;
    return exists(path, &info) && S_ISDIR(info.st_mode);
}

// The type from the shared MIME database, which Qt reads itself: xdg-mime would need a
// file-type tool that a system may lack. The content is read by the file's own bytes, so that
// a name that is not UTF-8 is no obstacle.
QMimeType mimeTypeOf(const QByteArray &path)
{
    const QMimeDatabase database;
    const QString name = QFile::decodeName(lastName(path));
    if (isDirectory(path))
        return database.mimeTypeForName(u"inode/directory"_s);
    QFile content;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && content.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return database.mimeTypeForFileNameAndData(name, &content);
    if (fd >= 0)
        ::close(fd);
    return database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

// Every name the desktop may know the type by, nearest first: its own and its aliases, then
// those of the types it belongs to. The desktop's opener finds the type with a tool of its own,
// which may give an alias: text/x-perl where Qt says application/x-perl.
QStringList namesOf(const QMimeType &type)
{
    const QMimeDatabase database;
    QStringList names { type.name() };
    names += type.aliases();
    for (const QString &ancestor : type.allAncestors()) {
        names.append(ancestor);
        names += database.mimeTypeForName(ancestor).aliases();
    }
    names.removeDuplicates();
    return names;
}

int openDocument(const QByteArray &file, const QByteArray &directory)
{
    if (file.isEmpty())
        return kFileNotFound;
    const QByteArray path = absolutePath(file, directory);
    if (!exists(path))
        return kFileNotFound;
    if (!std::ranges::any_of(namesOf(mimeTypeOf(path)), hasApplicationFor))
        return kNoAssociation;
    const QByteArray where = isDirectory(directory) ? directory : parentDirectory(path);
    return startOpener(path, where);
}

int startWithParameters(const QByteArray &file, const QByteArray &parameters,
                        const QByteArray &directory, QString *why)
{
    // The parameters are one argument, exactly as given: a path with spaces or quotes stays
    // one file. A relative name that starts with a dash would be read as an option.
    QByteArray argument = parameters;
    if (argument.startsWith('-') && exists(absolutePath(argument, directory)))
        argument.prepend("./");
    return startProgram(file, { argument }, directory, why);
}

// How long a started editor is waited for: long enough to see one that fails at once (one
// that needs a terminal and has none ends in a few milliseconds), short enough not to be felt.
constexpr int kEditorWaitMs = 400;

// Editors that run only in a terminal, by the name they are started by.
constexpr QByteArrayView kTerminalEditors[] = {
    "vi",   "vim",   "vim.basic", "vim.tiny", "vim.nox", "vim.gtk",   "vim.gtk3",  "vim.motif",
    "rvim", "view",  "ex",        "nvim",     "nvi",     "elvis",     "nano",      "rnano",
    "pico", "micro", "ed",        "joe",      "jed",     "jove",      "mcedit",    "ne",
    "mg",   "zile",  "kak",       "hx",       "helix",   "emacs-nox", "emacs.nox",
};

// The terminals that run a command given as arguments after these, each passed on as it is.
struct KnownTerminal
{
    const char *name;
    QByteArrayView before;
};
constexpr KnownTerminal kTerminals[] = {
    { "x-terminal-emulator", "-e" }, // the system's choice, which takes -e so
    { "gnome-terminal", "--" },
    { "konsole", "-e" },
    { "xfce4-terminal", "-x" },
    { "mate-terminal", "-x" },
    { "terminator", "-x" },
    { "alacritty", "-e" },
    { "kitty", "" },
    { "foot", "" },
    { "xterm", "-e" },
    { "urxvt", "-e" },
};

// Whether a desktop entry that starts name (by its Exec or TryExec) says Terminal=true.
bool desktopEntrySaysTerminal(const QByteArray &name)
{
    const QStringList folders
        = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        const QDir applications(folder);
        for (const QString &entry : applications.entryList({ u"*.desktop"_s }, QDir::Files)) {
            QFile file(applications.filePath(entry));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            bool inEntry = false;
            bool starts = false;
            bool terminal = false;
            while (!file.atEnd()) {
                const QByteArray line = file.readLine(4096).trimmed();
                if (line.startsWith('[')) {
                    inEntry = line == "[Desktop Entry]";
                    continue;
                }
                if (!inEntry)
                    continue;
                if (line.startsWith("Exec=") || line.startsWith("TryExec=")) {
                    const QByteArray command = line.mid(line.indexOf('=') + 1).split(' ').value(0);
                    starts = starts || lastName(command) == name;
                } else if (line.startsWith("Terminal=")) {
                    terminal = line.mid(9).trimmed() == "true";
                }
            }
            if (starts)
                return terminal;
        }
    }
    return false;
}

} // namespace

int openWithShell(const QString &operation, const QByteArray &file, const QByteArray &parameters,
                  const QByteArray &directory, QString *why)
{
    if (!operation.isEmpty() && operation.compare(u"open"_s, Qt::CaseInsensitive) != 0)
        return kNoAssociation;
    if (const QByteArray scheme = urlScheme(file); !scheme.isEmpty())
        return openUrl(scheme, file);
    // A file without parameters is opened as a document, also when it could be run: opening a
    // result must never run it.
    if (parameters.isEmpty())
        return openDocument(file, directory);
    return startWithParameters(file, parameters, directory, why);
}

int startProgram(const QByteArray &file, const QList<QByteArray> &arguments,
                 const QByteArray &directory, QString *why)
{
    if (file.isEmpty())
        return kFileNotFound;
    if (!directory.isEmpty() && !isDirectory(directory))
        return kPathNotFound;
    // A name with a directory part is started from there; a bare name is found on PATH.
    QByteArray program = file;
    if (file.contains('/')) {
        program = absolutePath(file, directory);
        if (!exists(program))
            return kFileNotFound;
        if (isDirectory(program))
            return kBadFormat;
    }
    const QString shown = QFile::decodeName(file);
    QList<QByteArray> command { program };
    command.append(arguments);
    const bool inTerminal = needsTerminal(program);
    if (inTerminal) {
        QList<QByteArray> terminal = terminalCommand();
        if (terminal.isEmpty()) {
            if (why)
                *why = shown
                    % u"\n\nruns in a terminal, and no terminal program was found to start it "
                      u"in. Install one (the system's x-terminal-emulator names it), set the "
                      u"variable TERMINAL to the one you use, or choose an editor with a window "
                      u"of its own."_s;
            return why ? kStarted : kNoAssociation;
        }
        command = terminal + command;
    }
    const Spawned started = spawn(command.first(), command.sliced(1), directory, kEditorWaitMs);
    if (started.error != 0)
        return codeOfErrno(started.error);
    if (started.exitCode && *started.exitCode != 0 && why) {
        const QString what = inTerminal
            ? QString(u"The terminal\n\n"_s % QFile::decodeName(command.first())
                      % u"\n\nstarted for "_s % shown)
            : QString(u"The editor\n\n"_s % shown);
        *why = what % u"\n\nended at once with exit status "_s % QString::number(*started.exitCode)
            % u", so the file may not have been opened."_s;
    }
    return kStarted;
}

bool needsTerminal(const QByteArray &program)
{
    const QByteArray name = lastName(program);
    if (std::ranges::find(kTerminalEditors, QByteArrayView(name)) != std::end(kTerminalEditors))
        return true;
    return desktopEntrySaysTerminal(name);
}

QList<QByteArray> terminalCommand()
{
    // The one the user names, as most tools that start a terminal take it.
    const QByteArray named = qgetenv("TERMINAL");
    if (!named.isEmpty() && !QStandardPaths::findExecutable(QFile::decodeName(named)).isEmpty())
        return { named, "-e" };
    for (const KnownTerminal &known : kTerminals) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(known.name));
        if (found.isEmpty())
            continue;
        QList<QByteArray> command { QFile::encodeName(found) };
        if (!known.before.isEmpty())
            command.append(known.before.toByteArray());
        return command;
    }
    return {};
}

} // namespace host
