// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "schemes/SchemeFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TestFiles.h"

namespace kv::test {
namespace {

std::string text(const QJsonObject& line) {
    return QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString();
}

// "gang" runs the scheme on every listed port; a port without a programmer
// fails its socket alone. Every line of a socket names its port, each socket
// ends in one socket line, the summary is the one result, and the exit code
// is the failed socket's.
TEST(CliEndToEndGang, RunsASchemeOnEverySocket) {
    SimProcess first({"--model", "ATMEGA8"});
    SimProcess second({"--model", "ATMEGA8"});
    QTemporaryDir folder;
    Scheme scheme;
    scheme.model = QStringLiteral("ATMEGA8");
    scheme.fuseBits = QStringLiteral("11111111111111111101100111100000");
    // Signature check, erase, FLASH (reloaded from its file) and its verify.
    scheme.options = {1, 1, 0, 0, 0, 1, 1, 0, 1, 0};
    scheme.flashPath = testImage("blink_m8.hex");
    scheme.flashAddress = QStringLiteral("8191");
    scheme.eepromAddress = QStringLiteral("511");
    const QString path = folder.filePath(QStringLiteral("line.SET"));
    SchemeFile::save(path, scheme);
    const QString missing = folder.filePath(QStringLiteral("no-such-port"));
    const QStringList ports{first.pts(), missing, second.pts()};

    CliProcess cli;
    const int exit = cli.run({"--json", "gang", "--ports", ports.join(','), "run", path});
    EXPECT_EQ(exit, 3) << cli.rawOutput().toStdString();

    QList<QJsonObject> sockets;
    QSet<QString> portsSeen;
    for (const QJsonObject& line : cli.lines()) {
        if (line["event"] == "result")
            continue;
        if (line["event"] == "socket")
            sockets.append(line);
        EXPECT_TRUE(ports.contains(line["port"].toString())) << text(line);
        portsSeen << line["port"].toString();
    }
    EXPECT_EQ(portsSeen.size(), 3);
    ASSERT_EQ(sockets.size(), 3);
    for (const QJsonObject& s : sockets) {
        const int n = s["socket"].toInt();
        ASSERT_TRUE(n >= 1 && n <= 3) << text(s);
        EXPECT_EQ(s["port"], ports[n - 1]);
        if (n == 2) {
            EXPECT_EQ(s["result"], "port lost") << text(s);
            EXPECT_EQ(s["exit"], 3);
            EXPECT_FALSE(s["message"].toString().isEmpty());
        } else {
            EXPECT_EQ(s["result"], "pass") << text(s);
            EXPECT_EQ(s["model"], "ATMEGA8");
            EXPECT_EQ(s["signature"], "1E9307");
        }
    }
    EXPECT_EQ(cli.lines().constLast()["event"], "result");
    const QJsonObject result = cli.result();
    EXPECT_EQ(result["passed"], 2);
    EXPECT_EQ(result["failed"], 1);
    EXPECT_EQ(result["sockets"].toArray().size(), 3);
    EXPECT_EQ(cli.resultCount(), 1);
    // Both programmers wrote the image; neither saw the other's pass.
    const QString image = first.dump()["flash"].toString().left(64);
    EXPECT_EQ(second.dump()["flash"].toString().left(64), image);
    EXPECT_NE(image, QString(64, u'F'));
    EXPECT_EQ(first.transcript().count("EM#"), 1);
    EXPECT_EQ(second.transcript().count("EM#"), 1);

    // Each socket's row names its port as given, its socket and the one run.
    CliProcess list;
    list.useFoldersOf(cli);
    ASSERT_EQ(list.run({"--json", "record", "list"}), 0);
    QSet<QString> runs;
    for (const QJsonValue& value : list.result()["records"].toArray()) {
        const QJsonObject r = value.toObject();
        EXPECT_EQ(r["port"], ports[r["gangSocket"].toInt() - 1]) << text(r);
        runs << r["gangRun"].toString();
    }
    EXPECT_EQ(list.result()["records"].toArray().size(), 2);
    EXPECT_EQ(runs.size(), 1);
}

// A gang killed outright (kill -9) leaves no socket running unrecorded: its
// sockets' processes stop at the next safe point and record the chip as stopped.
TEST(CliEndToEndGang, ASocketWhoseGangDiesStopsAndRecordsItsChip) {
    SimProcess sim({"--model", "ATMEGA32"});
    QTemporaryDir folder;
    QByteArray image(32768, '\x5A');
    const QString file = writeFile(folder.filePath(QStringLiteral("big.bin")), image);
    CliProcess gang;
    gang.start({"--json", "gang", "--ports", sim.pts(), "write-flash", file});
    ASSERT_TRUE(gang.waitForLine([](const QJsonObject& l) {
        return l["event"] == "progress" && l["step"] == "flash" && l["done"].toInt() >= 20;
    })) << gang.rawOutput().toStdString();
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(gang.pid()));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    const qint64 socket = children.readAll().trimmed().toLongLong();
    ASSERT_GT(socket, 0);
    ASSERT_EQ(::kill(pid_t(gang.pid()), SIGKILL), 0);
    gang.finish();
    QDeadlineTimer patience(20'000);
    while (QFileInfo::exists(QStringLiteral("/proc/%1/stat").arg(socket)) && !patience.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(patience.hasExpired()) << "the socket's process did not end";

    CliProcess list;
    list.useFoldersOf(gang);
    ASSERT_EQ(list.run({"--json", "record", "list"}), 0);
    const QJsonArray records = list.result()["records"].toArray();
    ASSERT_EQ(records.size(), 1) << list.rawOutput().toStdString();
    EXPECT_EQ(records[0].toObject()["result"], "stopped");
    EXPECT_EQ(records[0].toObject()["port"], sim.pts());
    EXPECT_EQ(records[0].toObject()["gangSocket"], 1);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A record that cannot be kept refuses the gang once, before any socket's
// process starts: nothing reaches the programmer.
TEST(CliEndToEndGang, AnUnreachableRecordStartsNoSocket) {
    SimProcess sim({"--model", "ATMEGA8"});
    CliProcess cli;
    EXPECT_EQ(cli.run({"--json", "--record", "postgresql://nobody:s3cret@127.0.0.1:1/none", "gang",
                       "--ports", sim.pts(), "erase"}),
              5)
        << cli.rawOutput().toStdString();
    EXPECT_EQ(cli.lines().size(), 1);
    EXPECT_FALSE(cli.result()["message"].toString().isEmpty());
    EXPECT_FALSE(cli.rawOutput().contains("s3cret")) << "a password in a message";
    EXPECT_EQ(sim.transcript(), "");
}

}  // namespace
}  // namespace kv::test
