#pragma once

#include <QString>

// A folder of test data that takes long to make and that tests only copy, made once for all the
// processes of one test program: ctest runs each test as a process of its own, so a fixture made
// in GoogleTest's SetUpTestSuite would be made anew for every test. It lies beside the program, and
// is made again once the program or git is replaced. A program that has such folders makes them in
// a ctest test of its own (`--make-shared-fixtures`, see tests/CMakeLists.txt) that its tests wait
// for in ctest's queue; a test that finds one not made yet makes it, while any other that asks
// meanwhile waits, so each gets the same folder whichever starts first. One whose making recorded a
// test failure is not kept.
namespace SharedFixtureFolder {

using Make = void (*)(const QString& folder);

// Makes `make`, which fills the empty folder it is given, the way to make the folder `name`: a
// value at namespace scope in the test file that uses it.
struct Recipe {
    Recipe(const QString& name, Make make);
};

// The folder `name` of this program, made the first time it is asked for; empty, with a test
// failure recorded, where it could not be made.
QString made(const QString& name);

// Makes each folder of this program that is not made yet; false where one could not be made.
bool makeAll();

} // namespace SharedFixtureFolder
