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
// A host that starts with "/" is the folder of the server's Unix socket. The
// password may also be given as ?password=; without one, the driver takes it
// from PGPASSWORD or the password file (PGPASSFILE, else ~/.pgpass).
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
    // A setting as typed, with any password replaced by "***": for messages
    // about a setting that may not even parse.
    static QString redacted(const QString& text);
    // Where the passwords stand in a setting as typed, as [from, to) byte
    // ranges: user:PASSWORD@ in the authority, and each password=... among
    // the options. One rule for messages and for blanking the command line.
    static QList<std::pair<qsizetype, qsizetype>> passwordSpans(QByteArrayView text);
    // The setting without its password, for storing: the password comes from
    // PGPASSWORD or the password file (~/.pgpass, PGPASSFILE) instead.
    static QString withoutPassword(const QString& text);
    bool isPostgres() const { return backend == Backend::Postgres; }
};

}  // namespace kv
