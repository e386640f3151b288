#pragma once
// TPaintBox: a widget drawn by its owner's function (the OSDs' gauges and
// bars). GUI thread only.

#include <QPainter>
#include <QWidget>
#include <functional>

class TPaintBox : public QWidget {
 public:
  using TPaint = std::function<void(QPainter& Painter, const QRect& Rect)>;

  explicit TPaintBox(QWidget* Parent = nullptr) : QWidget(Parent) {}

  TPaint OnPaint;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!OnPaint) return;
    QPainter painter(this);
    painter.setFont(font());
    OnPaint(painter, rect());
  }
};
