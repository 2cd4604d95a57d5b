#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace hushwend::test {

// Runs `task` to completion in a nested event loop and returns its value.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// The permission bits of a file or folder (e.g. 0600), -1 when it does not exist.
int posixMode(const QString &path);

// Makes QStandardPaths and XDG folders point into a fresh temporary folder
// for the whole test process. Call from initTestCase().
void isolateUserFolders(QTemporaryDir &dir);

} // namespace hushwend::test
