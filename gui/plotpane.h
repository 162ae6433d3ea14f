// One titled pane of the plot panel: fits its window to 4:3, names, prints and exports its plot.
#pragma once
#include <cstdint>

#include <QGroupBox>

#include "baselib/runtime/bstring.h"

class PDEPanelFrame;
class PlotWindow;
class QPrinter;
class RotateWindow;
class plotrec;
class viewrec;

class PlotPane : public QGroupBox {
  Q_OBJECT
 public:
  // Pane numbers: 0 the Mesh pane, 1..n plots, 9999 the enlarged pane (which has no lists of its own).
  PlotPane(const QString& title, PDEPanelFrame* panel, QWidget* parent, int number, bool own_lists);
  ~PlotPane() override;

  // Asks for the printer and prints; print_to does the printing on a printer already set up.
  void printout();
  void print_to(QPrinter& printer);
  // Export dialog, file name and export.
  void gexport();
  // Asks for the export file; false when the export is not to go on.
  bool set_exportname(bstring& name, bstring& sequence, const char* extension);
  // The base followed by the mode or frame suffix.
  void set_exportseq(bstring& sequence, const char* base) const;
  // The proposed file name: page folder and name (or "NoName"), plot number and extension.
  QString proposed_name(const char* extension) const;
  void set_number(int n);
  // Opens the page's rotation box for this pane (task 28's body); GUI thread.
  void GUIrotate();
  // Takes the box's angles into the view record and redraws the plot through the engine.
  void apply_view();
  // Redraws the pane in the view it has, as the rotation box shows it.
  void redraw_view();
  // The rotation box of the pane's run page; null on other pages.
  RotateWindow* rotation_box() const;

  PDEPanelFrame* panel = nullptr;
  PlotWindow* window = nullptr;
  plotrec* plot = nullptr;
  int number = 0;
  int plot_number = 0;
  int mode_number = 0;
  int frame_number = 0;
  int palette_kind = 6;
  int wleft = 0, wwidth = 0, wheight = 0, wtop = 0;
  uint8_t rotatable = 0;
  viewrec* view = nullptr;
  bstring name;
  int polar = 59, azimuth = -112;
  uint8_t rotating = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void plotmenu(QContextMenuEvent* event);
};
