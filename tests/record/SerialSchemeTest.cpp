// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/OperationError.h"
#include "record/RecordUrl.h"
#include "record/SerialScheme.h"
#include "tests/support/QtPrinters.h"

namespace kv::test {
namespace {

using F = SerialScheme::Format;

struct BytesCase {
    F format;
    int width;
    qint64 value;
    QByteArray bytes;  // empty: refused
};

TEST(SerialSchemeTest, BytesForEachFormatAndWidthLimit) {
    const BytesCase cases[] = {
        {F::BinaryLittleEndian, 4, 0x12345678, QByteArray::fromHex("78563412")},
        {F::BinaryBigEndian, 4, 0x12345678, QByteArray::fromHex("12345678")},
        {F::BinaryLittleEndian, 2, 0xFFFF, QByteArray::fromHex("FFFF")},
        {F::BinaryLittleEndian, 2, 0x10000, {}},
        {F::BinaryBigEndian, 8, 0x7FFFFFFFFFFFFFFF, QByteArray::fromHex("7FFFFFFFFFFFFFFF")},
        {F::DecimalText, 6, 4711, "004711"},
        {F::DecimalText, 3, 1000, {}},
        {F::HexText, 4, 0xBEE, "0BEE"},
        {F::HexText, 2, 0x100, {}},
        {F::DecimalText, 4, -1, {}},
    };
    for (const BytesCase& c : cases) {
        SerialScheme scheme{QStringLiteral("n"), 0, 1, c.width, c.format};
        EXPECT_EQ(scheme.bytesFor(c.value), c.bytes)
            << SerialScheme::formatName(c.format).toStdString() << " " << c.width << " " << c.value;
    }
}

TEST(RecordUrlTest, ParsesBothBackendsAndRefusesOthers) {
    const RecordUrl file = RecordUrl::parse(QStringLiteral("sqlite:/var/lib/line/record.db"));
    EXPECT_FALSE(file.isPostgres());
    EXPECT_EQ(file.path, u"/var/lib/line/record.db");
    EXPECT_EQ(RecordUrl::parse(QStringLiteral("sqlite:")).path, RecordUrl::defaultSqlitePath());
    EXPECT_TRUE(RecordUrl::defaultSqlitePath().endsWith(u"/kelvaro/record.sqlite"));

    const RecordUrl tcp =
        RecordUrl::parse(QStringLiteral("postgresql://op:s3cret@db.line:6543/prod"));
    EXPECT_EQ(std::tuple(tcp.host, tcp.port, tcp.user, tcp.password, tcp.database),
              std::tuple(QStringLiteral("db.line"), 6543, QStringLiteral("op"),
                         QStringLiteral("s3cret"), QStringLiteral("prod")));
    EXPECT_EQ(tcp.displayText(), u"postgresql://op@db.line:6543/prod");  // no password

    const RecordUrl socket =
        RecordUrl::parse(QStringLiteral("postgresql:///prod?host=/tmp/x&port=5433"));
    EXPECT_EQ(std::tuple(socket.host, socket.port, socket.database),
              std::tuple(QStringLiteral("/tmp/x"), 5433, QStringLiteral("prod")));

    for (const char* bad :
         {"mysql://h/db", "postgresql://h", "record.sqlite", "postgresql:///db?port=x",
          "postgresql:///db?port=70000", "postgresql:///db?port=-7", "postgresql:///db?port=0",
          "postgresql:///db?port=-1", "postgresql://h:0/db", "postgresql://h:65536/db"}) {
        try {
            RecordUrl::parse(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const OperationError& e) {
            EXPECT_EQ(e.text(),
                      QStringLiteral("生产记录数据库地址无效：") + QString::fromLatin1(bad));
        }
    }

    // SQLite's names for a database in memory or a temporary one keep nothing.
    EXPECT_EQ(RecordUrl::parse(QStringLiteral("sqlite:file:/var/lib/r.db")).path, u"/var/lib/r.db");
    for (const char* nothing :
         {"sqlite::memory:", "sqlite:file:rec?mode=memory",
          "sqlite:file::memory:", "sqlite:file:?cache=shared", "sqlite:file:/x/r.db?vfs=memdb"}) {
        try {
            RecordUrl::parse(QString::fromLatin1(nothing));
            ADD_FAILURE() << nothing;
        } catch (const OperationError& e) {
            EXPECT_EQ(e.text(),
                      QStringLiteral("生产记录数据库地址 %1 不会保存任何记录，请给出文件路径。")
                          .arg(QString::fromLatin1(nothing)));
        }
    }

    // A password is never shown, nor stored with the setting, in any of the
    // shapes an address can take; what is stored is the same address.
    struct Secret {
        const char* given;
        const char* shown;
        const char* stored;
        const char* password;  // as connected with
        const char* database;
    };
    for (const Secret& s : {
             Secret{"postgresql://op:s3cret@db.line:6543/prod",
                    "postgresql://op:***@db.line:6543/prod", "postgresql://op@db.line:6543/prod",
                    "s3cret", "prod"},
             Secret{"postgresql:///prod?host=/tmp/x&password=s3cret&user=op",
                    "postgresql:///prod?host=/tmp/x&password=***&user=op",
                    "postgresql:///prod?host=/tmp/x&user=op", "s3cret", "prod"},
             Secret{"postgresql:///prod?password=s3cret", "postgresql:///prod?password=***",
                    "postgresql:///prod", "s3cret", "prod"},
             // The scheme in capitals, the key percent-encoded.
             Secret{"POSTGRESQL://line:secret42@h/db", "POSTGRESQL://line:***@h/db",
                    "POSTGRESQL://line@h/db", "secret42", "db"},
             Secret{"postgresql:///db?%70assword=PW", "postgresql:///db?%70assword=***",
                    "postgresql:///db", "PW", "db"},
             Secret{"postgres:///db?pass%77ord=PW&user=u", "postgres:///db?pass%77ord=***&user=u",
                    "postgres:///db?user=u", "PW", "db"},
             // "@", "/", "?" and "#" inside the password, unencoded.
             Secret{"postgresql://u:p@ss/w?d#x@h:5432/db", "postgresql://u:***@h:5432/db",
                    "postgresql://u@h:5432/db", "p@ss/w?d#x", "db"},
             Secret{"postgresql://a&password=&u:xyz@h/db", "postgresql://a&password=&u:***@h/db",
                    "postgresql://a&password=&u@h/db", "xyz", "db"},
             // password= text that is part of the database's name.
             Secret{"postgresql://h/db&password=x", "postgresql://h/db&password=x",
                    "postgresql://h/db&password=x", "", "db&password=x"},
             Secret{"postgresql://u@h/db%3Fpassword=1?password=pw",
                    "postgresql://u@h/db%3Fpassword=1?password=***",
                    "postgresql://u@h/db%3Fpassword=1", "pw", "db?password=1"},
             Secret{"Postgres://u:p%40ss@[::1]:6543/db", "Postgres://u:***@[::1]:6543/db",
                    "Postgres://u@[::1]:6543/db", "p@ss", "db"},
             Secret{"sqlite:/srv/op:x@y.db", "sqlite:/srv/op:x@y.db", "sqlite:/srv/op:x@y.db", "",
                    ""},
         }) {
        SCOPED_TRACE(s.given);
        const QString given = QString::fromLatin1(s.given);
        EXPECT_EQ(RecordUrl::redacted(given), QString::fromLatin1(s.shown));
        const QString stored = RecordUrl::withoutPassword(given);
        EXPECT_EQ(stored, QString::fromLatin1(s.stored));
        const RecordUrl url = RecordUrl::parse(given);
        EXPECT_EQ(url.password, QString::fromLatin1(s.password));
        EXPECT_EQ(url.database, QString::fromLatin1(s.database));
        RecordUrl withoutPassword = url;
        withoutPassword.password.clear();
        EXPECT_EQ(RecordUrl::parse(stored), withoutPassword) << "read back as stored";
    }
    EXPECT_EQ(RecordUrl::parse(QStringLiteral("postgresql:///prod?password=s3cret")).password,
              u"s3cret");
    try {
        RecordUrl::parse(QStringLiteral("postgresql://op:s3cret@h:99999/prod"));
        ADD_FAILURE() << "port 99999";
    } catch (const OperationError& e) {
        EXPECT_FALSE(e.text().contains(u"s3cret")) << e.text().toStdString();
    }
}

}  // namespace
}  // namespace kv::test
