// The application object: title, help file, the forms it owns, the message loop, and the
// connection of events to handlers, which reports an exception leaving a handler in the
// standard error box.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace zanvel::ui {

class THelpViewer;

// The help command that opens the help file at its table of contents (Help Topics).
inline constexpr int HELP_FINDER = 11;

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Caption of every message box and error box. Not the display name: Qt would append that
  // to every window title.
  QString Title;
  // Absolute path of the help file that HelpCommand opens.
  QString HelpFile;

  // Create a form, owned by the application; the first form created is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto* form = new Form();
    reference = form;
    forms_.push_back({std::unique_ptr<QWidget>(form), [&reference] { reference = nullptr; }});
  }
  QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form.get(); }
  // Destroy the forms, the last created first, and clear the references to them.
  void DestroyForms();

  // Show the main form, serve events until Terminate or the main form closes, then destroy
  // the forms. Returns the exit status.
  int Run();
  // End the message loop at once; nothing is asked.
  void Terminate();

  // Ask the help viewer for the help file: HELP_FINDER (data 0) opens it at its table of
  // contents. Returns whether the viewer accepted the command.
  bool HelpCommand(int command, long data);
  // The help viewer, created on first use.
  THelpViewer& HelpViewer();

  // The standard error box for an exception that left an event handler.
  void HandleException(std::exception_ptr exception);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct FormEntry {
    std::unique_ptr<QWidget> form;
    std::function<void()> forget;
  };
  std::vector<FormEntry> forms_;
  std::unique_ptr<THelpViewer> helpViewer_;
};

// The running application object.
TApplication* Application();

// Connect an event of `sender` to the event handler `handler` of `form`. This is the one place
// where an exception leaving a handler (a floating-point fault during a calculation) is
// caught: the handler ends there, whatever it had done stays done, and the standard error box
// reports it. Qt never sees the exception.
template <class Sender, class Signal, class Form>
void OnEvent(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
  QObject::connect(sender, signal, form, [form, handler] {
    try {
      (form->*handler)();
    } catch (...) {
      Application()->HandleException(std::current_exception());
    }
  });
}

}  // namespace zanvel::ui
