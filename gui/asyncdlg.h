// The non-modal question with up to three buttons that a waiting thread asks.
#pragma once
#include <QDialog>

struct dialog_request;
class QCloseEvent;

class AsyncDlg : public QDialog {
  Q_OBJECT
 public:
  // On the GUI thread only: builds, places and shows the dialog for the request.
  explicit AsyncDlg(dialog_request* request);
  // The dialog deletes itself once answered (one the handler made for another thread).
  void delete_when_answered() { delete_when_answered_ = true; }

 public slots:
  void didyes();
  void didno();
  void didcancel();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape: the same answer as the close box.
  void reject() override;

 private:
  void answer(int result, int code);

  dialog_request* request_;
  bool delete_when_answered_ = false;
};
