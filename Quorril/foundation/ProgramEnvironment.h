#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Variables the program sets for itself, kept apart from the user's choices:
// a program it starts on the user's behalf (the new version after an update)
// gets the environment the user started this one with.
namespace quorril::ProgramEnvironment {

// Sets `name` to `value` in this process and remembers what the user had.
void set(const char *name, const QByteArray &value);

// The process environment with every variable set through set() back as the
// user had it (or absent).
QProcessEnvironment userEnvironment();

} // namespace quorril::ProgramEnvironment
