// TEMPORARY: the overlay window while it is being written; deleted when it lands.
#include "capture/form2.h"

namespace pixalune {

namespace {
TForm2* g_form2 = nullptr;
}

TForm2* Form2() { return g_form2; }
void setForm2(TForm2* form) { g_form2 = form; }

TForm2::TForm2(QWidget* parent) : QWidget(parent) {}
void TForm2::FormCreate() {}
void TForm2::Image1MouseDown(Qt::MouseButton, int, int) {}
void TForm2::Image1MouseMove(int, int) {}
void TForm2::Image1MouseUp(Qt::MouseButton, int, int) {}
void TForm2::FormPaint() {}
void TForm2::FormKeyDown(int) {}
void TForm2::PpopClick() {}
void TForm2::DrawBand(Point) {}
void TForm2::paintEvent(QPaintEvent*) {}
void TForm2::keyPressEvent(QKeyEvent*) {}

}  // namespace pixalune
