// One QApplication for the whole test program: widgets need it, and Qt does
// not like a second one after the first is gone.

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    App = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete App;
    App = nullptr;
  }

 private:
  QApplication* App = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kQtApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
