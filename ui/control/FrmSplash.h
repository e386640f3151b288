#pragma once
// TFrmSplash: the borderless window shown while the program starts, with a
// status line that the start-up steps write, and later the About window.
// GUI thread only.
//
// A click on the picture or its labels closes it, but only once the main
// form is visible: during start-up it stays, whatever the user clicks.

#include <string>

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QEventLoop;
class QLabel;

class TFrmSplash : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 250;
  static constexpr int kHeight = 205;
  // What the link label and the "?" menu show: the README that comes with
  // the program, in the program's folder.
  static QUrl ReadmeUrl();

  // MainForm owns the splash (it may be null in tests); its visibility
  // decides whether a click closes the splash.
  explicit TFrmSplash(QWidget* MainForm = nullptr);

  // Shows Text in the status line and processes pending events once, so the
  // line is painted while a long start-up step runs.
  void SetStatus(const std::string& Text);

  // Shows the splash application-modal and returns once it is hidden again
  // (the About window).
  void ShowModal();

  QLabel* Image1 = nullptr;
  QLabel* LblVersion = nullptr;
  QLabel* LblStatus = nullptr;
  QLabel* BUHotLink1 = nullptr;
  QLabel* Label1 = nullptr;

 public slots:
  void FormShow();
  void Image1Click();
  void BUHotLink1Click();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void SetLinkHot(bool Hot);

  QPointer<QWidget> FMainForm;
  QEventLoop* FModalLoop = nullptr;
};
