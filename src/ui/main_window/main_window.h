// The main window: the held image in a scroll box and the column of commands.
// Its handlers are spread over one file per concern in this folder:
//   main_window.cpp      construction, start-up, layout, painting, showing, the
//                        panel rule, the wheel and the keys
//   control_table.cpp    the controls, created from a table
//   tray.cpp             the tray icon, Exit, closing
//   capture_view.cpp     what the capture flow and Save show in this window, and the
//                        capture keys taken and given back
//   capture_command.cpp  the captures asked for by `pixalune --capture`
//   errors.cpp           the error box and the guard every handler runs through
//   save.cpp             the Invert button and the save buffers
//   print_settings.cpp   the print settings panel as the print panel shows it
//   language.cpp         the captions, the tutorial and the about panel as the
//                        language switch and the help and about panels give them
#pragma once

#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "application/caption_view.h"
#include "application/capture_flow.h"
#include "application/help_about.h"
#include "application/help_about_view.h"
#include "application/language_switch.h"
#include "application/print_panel.h"
#include "application/save_command.h"
#include "application/main_window_view.h"
#include "i18n/language_state.h"
#include "layout/layout.h"
#include "output/save_rules.h"
#include "print/print_settings.h"
#include "platform/platform.h"
#include "ui/widgets/controls.h"

class QTimer;

namespace pixalune {

class SelectionOverlay;

class MainWindow : public QWidget,
                   private MainWindowView,
                   private PrintPanelView,
                   private CaptionView,
                   private HelpAboutView {
    Q_OBJECT
public:
    explicit MainWindow(Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The operating-system services this window runs on.
    Platform& platform() const { return platform_; }

    // The overlay, once it exists: the window the selection and the exit popup use.
    SelectionOverlay* overlay() const { return overlay_; }
    void attachOverlay(SelectionOverlay* overlay) { overlay_ = overlay; }

    // Where a capture stands, and what moves it on.
    CaptureFlow& captureFlow() { return captureFlow_; }
    // Save, its questions and what it keeps between clicks.
    SaveCommand& saveCommand() { return saveCommand_; }

    // ---- what the window keeps between its handlers ------------------------
    LanguageState& language() { return language_; }
    PrintSettings& printSettings() { return printPanel_.settings(); }

    // ---- controls (the object names are the design table's) ----------------
    QScrollArea* scrollBox = nullptr;
    QWidget* scrollContent = nullptr;          // the scroll box's content surface
    PictureBox* heldImage = nullptr;           // the capture the commands work on
    PictureBox* banner = nullptr;
    ColourPanel* printSettingsPanel = nullptr;
    ColourPanel* aboutPanel = nullptr;
    ClickLabel* aboutText = nullptr;
    ClickLabel* aboutTitle = nullptr;
    ClickLabel* websiteLink = nullptr;
    ColourPanel* helpPanel = nullptr;
    QTextEdit* helpText = nullptr;
    ColourPanel* commandPanel = nullptr;       // the column of commands
    ClickGroupBox* captureGroup = nullptr;
    ColourButton* selectionButton = nullptr;
    QFrame* keysRule = nullptr;                // the line above the keys' legend
    ClickLabel* keysTitle = nullptr;
    ClickLabel* wholeScreenKeyLabel = nullptr;
    ClickLabel* activeWindowKeyLabel = nullptr;
    QCheckBox* withCursorCheck = nullptr;
    ClickLabel* withCursorLabel = nullptr;
    ColourButton* invertButton = nullptr;
    ClickGroupBox* printGroup = nullptr;
    ColourButton* printSettingsButton = nullptr;
    ColourButton* printButton = nullptr;
    ColourButton* saveButton = nullptr;
    ColourButton* minimizeButton = nullptr;
    PictureBox* iconPicture = nullptr;         // the program's icon above the commands
    ColourButton* aboutButton = nullptr;
    ColourButton* languageButton = nullptr;
    ColourButton* exitButton = nullptr;
    ColourButton* helpButton = nullptr;
    // the print settings panel
    ClickGroupBox* printSettingsBox = nullptr;
    ColourButton* printerButton = nullptr;
    ClickLabel* printerName = nullptr;
    ClickLabel* leftMarginLabel = nullptr;
    ClickLineEdit* leftMarginEdit = nullptr;
    ClickLabel* topMarginLabel = nullptr;
    ClickLineEdit* topMarginEdit = nullptr;
    ClickLabel* zoomLabel = nullptr;
    ClickLineEdit* zoomEdit = nullptr;
    ColourButton* printSettingsOkButton = nullptr;

    // The six command buttons, always handled in this order.
    QList<ColourButton*> commandButtons() const;

    // ---- start-up, window-wide handlers (main_window.cpp) -----------------
    void startUp();
    void onShown();
    void closeAboutAndHelp();          // a click on the background or a passive control
    void onWheel(int delta);           // accumulated wheel units, + toward the user
    void onKey(int key);               // a Qt key code
    // The screen has changed size: the start-up layout again, for the new size.
    void onScreenSizeChanged();

    // ---- tray, Minimize, Exit (tray.cpp) ------------------------------------
    void addTrayIcon();
    // `at`: where the tray host says the click was; none reads the pointer.
    void onTrayClicked(TrayClick click, TrayPoint at = std::nullopt) { captureFlow_.onTrayClicked(click, at); }
    void onMinimizeClicked() { captureFlow_.onMinimizeClicked(); }
    void onExitClicked();
    void onClosing();

    // ---- capture keys (capture_view.cpp) -------------------------------------
    void registerHotkeys();
    void unregisterHotkeys();

    // ---- errors (errors.cpp) --------------------------------------------------
    void showError(const std::exception& e);
    void showErrorBox(const std::string& text, MessageKind kind);
    void installErrorHandler();
    // Runs a handler; an escaping exception goes to the error handler instead of Qt's loop.
    void guarded(const std::function<void()>& handler);
    // How every command button starts: the language flag cleared, about and help closed.
    void beginCommand();

    void onSelectionClicked() { captureFlow_.onSelectionClicked(); }

    // ---- save and invert (save.cpp) -----------------------------------------------
    void onSaveClicked() { saveCommand_.onSaveClicked(); }
    void onInvertClicked();
    // Makes the large buffers a save needs ready, shortly after a capture is shown.
    void prepareSaveBuffers();

    // ---- memory given back when idle (idle_memory.cpp) ---------------------------
    // Memory kept for the next save or paste is given back once none of it has been
    // used for kIdleMemoryReleaseMs, and at Minimize; the held picture stays.
    static constexpr int kIdleMemoryReleaseMs = 15000;
    void startIdleMemoryRelease();
    // Releases the kept memory when it has gone unused long enough; else waits the rest.
    void onIdleMemoryCheck();

    // ---- printing (print_settings.cpp) ----------------------------------------------
    void onPrintSettingsClicked() { printPanel_.onPrintSettingsClicked(); }
    void onPrinterClicked() { printPanel_.onPrinterClicked(); }
    void onPrintSettingsAccepted() { printPanel_.onOkClicked(); }
    void onFieldClicked(ClickLineEdit* field);
    void onEscape() { printPanel_.onEscape(); }
    void onPrintClicked() { printPanel_.onPrintClicked(); }

    // ---- language, help, about (language.cpp) ------------------------------------------
    void onLanguageClicked() { languageSwitch_.onLanguageClicked(); }
    void onHelpClicked() { helpAndAbout_.onHelpClicked(); }
    void onAboutClicked() { helpAndAbout_.onAboutClicked(); }
    void onAboutPanelClicked() { helpAndAbout_.onAboutPanelClicked(); }   // the panel or one of its texts
    void onWebsiteClicked() { helpAndAbout_.onWebsiteClicked(); }
    void layoutAboutPanel();

    // Each showing first keeps the window out of the taskbar and the task switcher.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Platform& platform_;
    SelectionOverlay* overlay_ = nullptr;
    LanguageState language_;
    CaptureFlow captureFlow_;
    SaveCommand saveCommand_;
    PrintPanel printPanel_;
    HelpAndAbout helpAndAbout_;
    LanguageSwitch languageSwitch_;

    void createControls();
    void connectHandlers();
    bool errorHandlerInstalled_ = false;
    std::vector<std::string> errorsOnScreen_;   // the texts of the error boxes open now
    int wheelAccumulator_ = 0;
    ReleaseClick backgroundClick_;        // the window's own background
    ReleaseClick scrollSurfaceClick_;     // the scroll box's empty surface
    QSize laidOutFor_;                    // the screen size the layout was made for
    QMetaObject::Connection screenWatch_;
    QTimer* idleMemoryTimer_ = nullptr;
    std::uint64_t keptMemoryUsesAtRelease_ = 0;  // keptMemoryUses() when last released

    // ---- start-up and window-wide helpers (main_window.cpp, control_table.cpp)
    template <class W>
    W* makeControl(const char* name);
    void createScrollContent();
    void finishControls();
    void stackPassiveControlsLow();
    FrameExtents announcedFrame() const;
    void centreForScaledSize(const FrameExtents& frame);
    void layoutForScreen();
    void followScreenSize();
    void applyLayout(const WindowLayout& layout);
    void layoutTextPlacedLabels();
    void makeBannerTransparent();
    void updateScrollRange();
    bool isScrollSurface(const QObject* object) const;
    // The controls placed from the design table, parents before children.
    std::vector<std::pair<std::string, QWidget*>> designed_;

    // ---- what the capture flow shows here (capture_view.cpp) -------------------
    void showAndActivate() override;
    void hideWindow() override { hide(); }
    void endProgram() override;
    void bringProgramToFront() override;
    void setBannerVisible(bool visible) override;
    void hideHelpPanel() override;
    void hideAboutPanel() override;
    Extent heldImageSize() override;
    Extent scrollBoxSize() override;
    void clearHeldImage(const Rect& area, PixelFormat format) override;
    void blackenHeldImage(Extent size, PixelFormat format) override;
    void showHeldImage(Bitmap picture) override;
    void showHeldImageAtItsSize(Bitmap picture) override;
    bool withCursorChecked() override;
    void focusSaveButton() override;
    void focusSelectionButton() override;
    void focusMinimizeButton() override;
    Bitmap& heldPicture() override;
    void heldPictureChanged() override;
    void prepareSaveBuffersSoon() override { prepareSaveBuffers(); }
    void releaseIdleMemory() override;

    // ---- what the print settings panel shows here (print_settings.cpp) --------------
    ClickLineEdit* field(PrintField field) const;
    void setPrintPanelVisible(bool visible) override;
    void setCommandButtonsEnabled(bool enabled) override;
    void setLanguageButtonVisible(bool visible) override;
    void scrollToOrigin() override;
    void showPrinterName(const std::string& name) override;
    std::string fieldText(PrintField field) override;
    void setFieldText(PrintField field, const std::string& text) override;
    void selectField(PrintField field) override;
    void focusPrintPanelOkButton() override;
    void focusPrintButton() override;

    // ---- captions, help and about as this window shows them (language.cpp) ------------
    void setCaption(CaptionItem control, const std::string& text) override;
    void centreLabel(CaptionItem label) override;
    void setHelpPanelVisible(bool visible) override;
    bool helpPanelVisible() override;
    void showTutorial(std::optional<Language> language) override;
    void setAboutPanelVisible(bool visible) override;
};

}  // namespace pixalune
