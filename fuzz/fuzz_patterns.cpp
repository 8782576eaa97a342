// SPDX-License-Identifier: MIT
// The folder filter's patterns from any text: a list the check accepts matches a name exactly
// when one of its patterns alone does, however many there are (names of at most 255 bytes, as
// file systems keep them), and the expression library is
// never handed an expression it refuses. Ignore rules from the same text: a name pattern says
// what "**/" before it says, and CR LF line ends change nothing.

#include "core/lists/FolderFilter.h"
#include "core/lists/IgnoreRules.h"
#include "fuzz/Check.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The toolkit warns of an expression it cannot compile, and of nothing else here.
void noWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "property failed: the toolkit said %s\n", message.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool installed = (qInstallMessageHandler(noWarnings), true);
    (void)installed;
    // The patterns, a line feed, then names to match, one a line.
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype feed = input.indexOf('\n');
    const QByteArray patternBytes = feed < 0 ? input : input.first(feed);
    QList<QByteArray> names = feed < 0 ? QList<QByteArray>() : input.sliced(feed + 1).split('\n');
    names = names.first(std::min<qsizetype>(names.size(), 8));
    names.append(patternBytes);
    // No name is longer than this.
    for (QByteArray &name : names)
        name.truncate(255);

    const QString text = QString::fromUtf8(patternBytes);
    if (!core::NamePatterns::fault(text)) {
        const core::NamePatterns all(text);
        QList<core::NamePatterns> each;
        for (const QString &pattern : text.split(u';'))
            each.append(core::NamePatterns(pattern));
        for (const QByteArray &name : std::as_const(names)) {
            bool any = false;
            for (const core::NamePatterns &one : std::as_const(each))
                any = any || one.matches(name);
            FUZZ_CHECK(all.matches(name) == any,
                       shown(text) % u" on "_s % shown(QString::fromUtf8(name)));
        }
    }

    // The text's lines as an ignore file.
    QByteArray crlf = patternBytes;
    crlf.replace('\n', "\r\n");
    const core::IgnoreList rules(patternBytes);
    const core::IgnoreList rulesCrLf(QByteArray(crlf + "\r\n"));
    const bool namePattern = !patternBytes.contains('/') && !patternBytes.startsWith('!')
        && !patternBytes.startsWith('#') && !patternBytes.contains('\r')
        && !patternBytes.startsWith("\xEF\xBB\xBF"); // a mark begins the file alone
    const core::IgnoreList anyDepth(QByteArray("**/" + patternBytes));
    for (const QByteArray &name : std::as_const(names)) {
        for (const QByteArray &path : { name, QByteArray("a/" + name), QByteArray(name + "/b") }) {
            if (path.contains('\r') || path.contains('\n'))
                continue;
            for (const bool folder : { false, true }) {
                const std::optional<bool> said = rules.decide(path, folder, false);
                // Only a CR of the line end is dropped, once.
                FUZZ_CHECK(patternBytes.contains('\r')
                               || said == rulesCrLf.decide(path, folder, false),
                           u"CR LF differs on "_s % shown(QString::fromUtf8(path)));
                if (namePattern && !patternBytes.trimmed().isEmpty())
                    FUZZ_CHECK(said == anyDepth.decide(path, folder, false),
                               shown(text) % u" and **/ differ on "_s
                                   % shown(QString::fromUtf8(path)));
            }
        }
    }
    return 0;
}
