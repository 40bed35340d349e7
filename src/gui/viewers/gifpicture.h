#pragma once
// The picture of a GIF response, stretched to the size of the control. Only the part on screen is
// scaled, as it is painted, so a large picture at a high zoom costs no scaled copy of the whole.
#include <QImage>
#include <QWidget>

class TGifPicture : public QWidget {
  Q_OBJECT
 public:
  explicit TGifPicture(QWidget* Parent = nullptr);

  void SetPicture(const QImage& Picture);
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QImage FPicture;
};
