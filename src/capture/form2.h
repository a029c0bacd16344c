// The overlay: a borderless window over the primary screen showing a frozen
// screenshot, on which a rectangle is dragged; also the tray icon's exit popup.
#pragma once

#include <QWidget>

#include "app/run_state.h"
#include "ui/widgets/controls.h"

namespace pixalune {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    PictureBox* Image1 = nullptr;   // the frozen screenshot
    ColourPanel* Ppop = nullptr;    // the exit panel

    void FormCreate();
    void Image1MouseDown(Qt::MouseButton button, int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(Qt::MouseButton button, int x, int y);
    void FormPaint();
    void FormKeyDown(int key);
    void PpopClick();

    // Draws the outline from SelStart to p with the not-merge pen on the window's surface.
    void DrawBand(Point p);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

TForm2* Form2();
void setForm2(TForm2* form);

}  // namespace pixalune
