// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <utility>

namespace kv {

// Where the production record lives, parsed from a connection setting:
//   sqlite:PATH                        (sqlite: alone is the default file)
//   postgresql://USER:PASSWORD@HOST:PORT/DATABASE
//   postgresql:///DATABASE?host=/run/socket-folder&port=5433&user=NAME
// The scheme may be written in any case. A host that starts with "/" is the
// folder of the server's Unix socket. The password may also be given as
// ?password= (its key percent-encoded or not); without one, the driver takes
// it from PGPASSWORD or the password file (PGPASSFILE, else ~/.pgpass).
//
// The user part ends at the last "@" of the setting, so a password may hold
// "@", "/", "?" or "&" unencoded; an "@" after it (in a socket folder, say)
// must be written %40. Every function here reads the setting through the one
// layout, so what is connected with is exactly what is blanked and left out.
struct RecordUrl {
    enum class Backend { Sqlite, Postgres };

    Backend backend = Backend::Sqlite;
    QString path;  // SQLite file
    QString host;
    int port = -1;  // -1: the driver's default
    QString user;
    QString password;
    QString database;

    // Throws OperationError (the Chinese text) for a setting of neither form.
    static RecordUrl parse(const QString& text);
    // ~/.local/share/kelvaro/record.sqlite (the user's data folder).
    static QString defaultSqlitePath();
    static QString defaultUrl() { return QStringLiteral("sqlite:") + defaultSqlitePath(); }

    // The place for messages: the file, or user@host:port/database without the password.
    QString displayText() const;
    // A setting as typed, with every password replaced by "***": for
    // messages about a setting that may not even parse.
    static QString redacted(const QString& text);
    // Where the passwords stand in a setting as typed, as [from, to) byte
    // ranges in text order: user:PASSWORD@ in the authority, and the value of
    // each option whose key reads "password" once decoded. One rule for
    // messages, for blanking the command line and for what is stored.
    static QList<std::pair<qsizetype, qsizetype>> passwordSpans(QByteArrayView text);
    // The setting without its password, for storing: the password comes from
    // PGPASSWORD or the password file (~/.pgpass, PGPASSFILE) instead. It
    // parses to the same address, password aside.
    static QString withoutPassword(const QString& text);
    bool isPostgres() const { return backend == Backend::Postgres; }
    bool operator==(const RecordUrl&) const = default;
};

}  // namespace kv
