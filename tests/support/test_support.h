#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vlktest {

// Path of a committed fixture below tests/fixtures.
QString fixturePath(const QString& name);

QByteArray readFileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool started = false;
};

// Runs an outside program with an argument list (no shell), waiting at most timeoutMs.
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 120000,
                   const QByteArray& input = {});

// True when the program is on PATH; tests that need an outside reader skip without it.
bool toolAvailable(const QString& program);

// The programs of the list that are not on PATH, joined by ", "; empty when all are there.
QString missingTools(const QStringList& programs);
// True when VLK_REQUIRE_TOOLS=1: a test that lacks an outside program then fails instead of skipping.
bool toolsRequired();

// A fresh temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace vlktest

// Skips the calling test when the program is missing, or fails it when tools are required.
#define VLK_REQUIRE_TOOL(program)                                                                      \
    do {                                                                                               \
        if (!vlktest::toolAvailable(program)) {                                                        \
            if (vlktest::toolsRequired())                                                              \
                FAIL() << qPrintable(QString(program)) << " is missing";                              \
            GTEST_SKIP() << qPrintable(QString(program)) << " is missing";                            \
        }                                                                                              \
    } while (0)
