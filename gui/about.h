// The About panel over the middle of the main window when no job is shown.
#pragma once
#include <QFrame>

class About : public QFrame {
  Q_OBJECT
 public:
  About(QWidget* parent, const char* name, int width, int height);
  // The title, description, build, notice and web-address lines from the identity strings.
  void settexts();
  // Centres the panel over the job stack.
  void centre();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

About* about_panel();
void set_about_panel(About* panel);
// Hides the panel, if there is one: a job or a command takes the window.
void hide_about();
