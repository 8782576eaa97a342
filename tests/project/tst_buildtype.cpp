// SPDX-License-Identifier: MIT
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A value of a configured build's cache; a null text when it has none.
QString cacheValue(const QByteArray &cache, const QString &name)
{
    // Matches a cache line such as CMAKE_BUILD_TYPE:STRING=Release and captures "Release". The
    // name is escaped and tied to the start of a line, so a longer name that ends the same way is
    // not taken for it.
    const QRegularExpression entry(u"^"_s % QRegularExpression::escape(name) % u":[A-Z]+=(.*)$"_s,
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = entry.match(QString::fromUtf8(cache));
    // An entry with nothing after the equals sign gives an empty text, a missing entry a null one.
    // QCOMPARE holds the two equal, so a row expecting QString() accepts either.
    return found.hasMatch() ? found.captured(1) : QString();
}

} // namespace

// The project configured afresh as a user or a packager configures it: the build type and the
// flags its program is compiled with.
class tst_buildtype : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeAndFlags_data();
    void typeAndFlags();
};

// Together the rows set out one rule: Release is filled in only when neither a type nor compile
// flags are given. A type that is given is kept, even an empty one, and flags given alone leave
// the type unset.
void tst_buildtype::typeAndFlags_data()
{
    QTest::addColumn<QString>("generator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("type"); // in the cache
    QTest::addColumn<QStringList>("flags"); // each among the program's compile flags
    QTest::addColumn<QStringList>("notFlags"); // none of these among them

    const QString ninja = u"Ninja"_s;
    // Serves both ways: flags that must be there when Release is chosen, and flags that must be
    // absent when it is not.
    const QStringList release { u"-O3"_s, u"-DNDEBUG"_s };
    QTest::newRow("nothing given: Release")
        << ninja << QStringList() << QStringList() << u"Release"_s << release << QStringList();
    QTest::newRow("a type given") << ninja << QStringList { u"-DCMAKE_BUILD_TYPE=Debug"_s }
                                  << QStringList() << u"Debug"_s << QStringList { u"-g"_s }
                                  << release;
    // Both flags travel in a single argument, blank included, as no shell splits it. They become
    // separate words in the build file.
    QTest::newRow("the packagers' None")
        << ninja << QStringList { u"-DCMAKE_BUILD_TYPE=None"_s, u"-DCMAKE_CXX_FLAGS=-O2 -g"_s }
        << QStringList() << u"None"_s << QStringList { u"-O2"_s, u"-g"_s } << release;
    QTest::newRow("an empty type given") << ninja << QStringList { u"-DCMAKE_BUILD_TYPE="_s }
                                         << QStringList() << QString() << QStringList() << release;
    // Only -O3 is ruled out here, because CMake's usual RelWithDebInfo flags contain -DNDEBUG as
    // well.
    QTest::newRow("a type in the environment")
        << ninja << QStringList() << QStringList { u"CMAKE_BUILD_TYPE=RelWithDebInfo"_s }
        << u"RelWithDebInfo"_s << QStringList { u"-O2"_s, u"-g"_s } << QStringList { u"-O3"_s };
    QTest::newRow("flags alone on the command line")
        << ninja << QStringList { u"-DCMAKE_CXX_FLAGS=-O1"_s } << QStringList() << QString()
        << QStringList { u"-O1"_s } << release;
    QTest::newRow("flags alone in the environment")
        << ninja << QStringList() << QStringList { u"CXXFLAGS=-Os"_s } << QString()
        << QStringList { u"-Os"_s } << release;
    QTest::newRow("flags with a type")
        << ninja << QStringList { u"-DCMAKE_BUILD_TYPE=Release"_s, u"-DCMAKE_CXX_FLAGS=-fno-plt"_s }
        << QStringList() << u"Release"_s << QStringList { u"-fno-plt"_s, u"-O3"_s }
        << QStringList();
    // Each configuration has its own flags; none is chosen for the build folder.
    QTest::newRow("several configurations")
        << u"Ninja Multi-Config"_s << QStringList() << QStringList() << QString() << QStringList()
        << QStringList();
}

void tst_buildtype::typeAndFlags()
{
    QFETCH(QString, generator);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, type);
    QFETCH(QStringList, flags);
    QFETCH(QStringList, notFlags);

    QTemporaryDir build;
    QVERIFY(build.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Variables set on the machine running the test would otherwise decide the outcome. They are
    // removed before the row's own settings go in, or those would be lost.
    for (const QString &name : { u"CMAKE_BUILD_TYPE"_s, u"CXXFLAGS"_s, u"CPPFLAGS"_s })
        env.remove(name);
    // Split at the first equals sign only, so a value may hold more of them: CXXFLAGS=-std=c++20
    // would give the name CXXFLAGS and the value -std=c++20.
    for (const QString &setting : std::as_const(environment))
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess configure;
    configure.setProcessEnvironment(env);
    // CMake's errors then land in the log that is shown when configuring fails.
    configure.setProcessChannelMode(QProcess::MergedChannels);
    // The project is configured but not built; the flags are read from the files this writes. The
    // row's arguments come last.
    configure.start(QStringLiteral(TRAWLIX_CMAKE),
                    QStringList { u"-S"_s, QStringLiteral(TRAWLIX_SOURCE_DIR), u"-B"_s,
                                  build.path(), u"-G"_s, generator, u"-DBUILD_TESTING=OFF"_s }
                        + arguments);
    // Also false when CMake could not be started.
    QVERIFY(configure.waitForFinished(120000));
    const QByteArray log = configure.readAll();
    QVERIFY2(configure.exitStatus() == QProcess::NormalExit && configure.exitCode() == 0,
             log.constData());

    QFile cache(build.filePath(u"CMakeCache.txt"_s));
    QVERIFY(cache.open(QIODevice::ReadOnly));
    const QByteArray cached = cache.readAll();
    QCOMPARE(cacheValue(cached, u"CMAKE_BUILD_TYPE"_s), type);
    // The row with several configurations expects no flags either way and ends here, before the
    // build file is read.
    if (flags.isEmpty() && notFlags.isEmpty())
        return;

    // The flags the program's own source is compiled with, as the build file has them.
    QFile rules(build.filePath(u"build.ninja"_s));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    const QString ninjaText = QString::fromUtf8(rules.readAll());
    // Finds the build statement for app/main.cpp and steps over its indented lines to FLAGS. As
    // those lines must begin with two blanks, the match cannot run on into the next statement and
    // pick up another source's flags.
    const QRegularExpressionMatch compiled
        = QRegularExpression(u"^build \\S*app/main\\.cpp\\.o:.*\\n(?:  .*\\n)*?  FLAGS = (.*)$"_s,
                             QRegularExpression::MultilineOption)
              .match(ninjaText);
    QVERIFY(compiled.hasMatch());
    // Whole words are compared, since a search in the text would find -g inside -ggdb.
    const QStringList words = compiled.captured(1).split(u' ', Qt::SkipEmptyParts);
    for (const QString &flag : std::as_const(flags))
        QVERIFY2(words.contains(flag), qPrintable(flag % u" not in "_s % compiled.captured(1)));
    for (const QString &flag : std::as_const(notFlags))
        QVERIFY2(!words.contains(flag), qPrintable(flag % u" in "_s % compiled.captured(1)));
}

// No application object is needed: waitForFinished blocks until CMake ends, without an event loop.
QTEST_APPLESS_MAIN(tst_buildtype)
#include "tst_buildtype.moc"
