#pragma once
// A suite with a QApplication of its own (unless one exists) and a
// watchdog per test, so a wait that never ends fails the run instead of
// hanging it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

class QtAppFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_boxwindow";
    static char* argv[] = {name, nullptr};
    OwnApp = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete OwnApp;
    OwnApp = nullptr;
  }
  void SetUp() override { alarm(60); }
  void TearDown() override { alarm(0); }

  static inline QApplication* OwnApp = nullptr;
};
