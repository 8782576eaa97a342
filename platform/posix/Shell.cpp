#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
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

// Starts program (searched on PATH when it holds no slash) with these arguments in directory
// (the program's own when empty) and leaves it running; returns 0 or the errno of the failure.
// A thread waits for the child, so that no zombie is left when it ends.
int spawnDetached(const QString &program, const QStringList &arguments, const QString &directory)
{
    std::vector<QByteArray> encoded;
    encoded.reserve(std::size_t(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray where = QFile::encodeName(directory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, where.constData());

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
    const int error = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error;

    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return 0;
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
QString urlScheme(const QString &file)
{
    const qsizetype colon = file.indexOf(u':');
    if (colon <= 0)
        return QString();
    const QString scheme = file.left(colon).toLower();
    if (scheme == u"mailto"_s || scheme == u"http"_s || scheme == u"https"_s)
        return scheme;
    return QString();
}

int openUrl(const QString &scheme, const QString &file)
{
    // The desktop's handler names are lower case; "MailTo:" would find none.
    const QString url = scheme % file.mid(scheme.size());
    bool handled = hasApplicationFor(u"x-scheme-handler/"_s % scheme);
    if (!handled && scheme != u"mailto"_s) {
        // The opener falls back to the browser the system names.
        handled = !qEnvironmentVariableIsEmpty("BROWSER")
            || !QStandardPaths::findExecutable(u"x-www-browser"_s).isEmpty()
            || !QStandardPaths::findExecutable(u"www-browser"_s).isEmpty();
    }
    if (!handled)
        return kNoAssociation;
    return spawnDetached(u"xdg-open"_s, { url }, QString()) == 0 ? kStarted : kNoAssociation;
}

QString absolutePath(const QString &file, const QString &directory)
{
    if (QDir::isAbsolutePath(file))
        return file;
    return QDir(directory.isEmpty() ? QDir::currentPath() : directory).absoluteFilePath(file);
}

int openDocument(const QString &file, const QString &directory)
{
    if (file.isEmpty())
        return kFileNotFound;
    const QString path = absolutePath(file, directory);
    const QFileInfo info(path);
    if (!info.exists())
        return kFileNotFound;
    // The type from the shared MIME database, which Qt reads itself: xdg-mime would need a
    // file-type tool that a system may lack.
    if (!hasApplicationFor(QMimeDatabase().mimeTypeForFile(info).name()))
        return kNoAssociation;
    const QString where = QFileInfo(directory).isDir() ? directory : info.absolutePath();
    return spawnDetached(u"xdg-open"_s, { path }, where) == 0 ? kStarted : kNoAssociation;
}

int startProgram(const QString &file, const QString &parameters, const QString &directory)
{
    if (file.isEmpty())
        return kFileNotFound;
    if (!directory.isEmpty() && !QFileInfo(directory).isDir())
        return kPathNotFound;
    // A name with a directory part is started from there; a bare name is found on PATH.
    QString program = file;
    if (file.contains(u'/')) {
        program = absolutePath(file, directory);
        const QFileInfo info(program);
        if (!info.exists())
            return kFileNotFound;
        if (info.isDir())
            return kBadFormat;
    }
    // The parameters are one argument, exactly as given: a path with spaces or quotes stays
    // one file. A relative name that starts with a dash would be read as an option.
    QString argument = parameters;
    if (argument.startsWith(u'-') && QFileInfo::exists(absolutePath(argument, directory)))
        argument.prepend(u"./"_s);
    const int error = spawnDetached(program, { argument }, directory);
    return error == 0 ? kStarted : codeOfErrno(error);
}

} // namespace

int openWithShell(const QString &operation, const QString &file, const QString &parameters,
                  const QString &directory)
{
    if (!operation.isEmpty() && operation.compare(u"open"_s, Qt::CaseInsensitive) != 0)
        return kNoAssociation;
    if (const QString scheme = urlScheme(file); !scheme.isEmpty())
        return openUrl(scheme, file);
    // A file without parameters is opened as a document, also when it could be run: opening a
    // result must never run it.
    if (parameters.isEmpty())
        return openDocument(file, directory);
    return startProgram(file, parameters, directory);
}

} // namespace host
