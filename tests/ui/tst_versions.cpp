// SPDX-License-Identifier: MIT
// Every place that shows or ships the version says the project's version: the About box, the
// program's --version, the metainfo's newest release and the manual page's header.
#include "common/version.h"
#include "tests/support/WindowFixture.h"
#include "ui/about/frmAbout.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

const QString kVersion = QStringLiteral(TRAWLIX_VERSION_TEXT);

QByteArray contents(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The newest release of the metainfo, the first one listed, as AppStream reads it.
QXmlStreamAttributes newestRelease()
{
    QXmlStreamReader xml(contents(TRAWLIX_METAINFO));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"release")
            return xml.attributes();
    }
    return {};
}

} // namespace

class tst_versions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aboutBox();
    void commandLine();
    void metainfoRelease();
    void manualPage();
};

void tst_versions::aboutBox()
{
    WindowFixture fixture;
    frmAbout about(fixture.win.get());
    QCOMPARE(about.lVer->text(), u"Version "_s % kVersion);
}

void tst_versions::commandLine()
{
    QProcess program;
    program.start(QStringLiteral(TRAWLIX_EXECUTABLE), { u"--version"_s });
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), u"Trawlix "_s % kVersion % u'\n');
}

void tst_versions::metainfoRelease()
{
    const QXmlStreamAttributes release = newestRelease();
    QCOMPARE(release.value(u"version"_s).toString(), kVersion);
    QVERIFY(QDate::fromString(release.value(u"date"_s).toString(), Qt::ISODate).isValid());
}

void tst_versions::manualPage()
{
    // .TH TITLE SECTION DATE SOURCE MANUAL; the date is the release's.
    const QRegularExpression header(uR"re(^\.TH TRAWLIX 1 (\S+) "Trawlix ([^"]+)")re"_s,
                                    QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match
        = header.match(QString::fromUtf8(contents(TRAWLIX_MAN_PAGE)));
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(2), kVersion);
    QCOMPARE(match.captured(1), newestRelease().value(u"date"_s).toString());
}

QTEST_MAIN(tst_versions)
#include "tst_versions.moc"
