#pragma once
// Message numbers, command codes and flag words of the window system. Applications, plug-ins
// and stored data pass and compare these numbers (a plug-in's window procedure tests 0x0113, a
// data file's accelerator carries a command id), so every number keeps its value.
#include <cstdint>

// Messages. Numbers from 0x0400 (kPlMsgUser) up are private to a window class; 0x8000 and up
// (kPlMsgApp) are private to the program, for example 0x8005 (a captured key) and 0x807B.
enum : unsigned {
    kPlMsgNull = 0x0000,
    kPlMsgCreate = 0x0001,  // lparam: const PlCreateWindowInfo*; answer -1 refuses the window
    kPlMsgDestroy = 0x0002, // before the children are destroyed
    kPlMsgMove = 0x0003,    // lparam: client origin (x low, y high, signed 16-bit)
    kPlMsgSize = 0x0005,    // wparam: kPlSize*; lparam: client width low, height high
    kPlMsgActivate = 0x0006,
    kPlMsgSetFocus = 0x0007,  // wparam: the window that lost the focus
    kPlMsgKillFocus = 0x0008, // wparam: the window that gets it
    kPlMsgEnable = 0x000A,
    kPlMsgSetText = 0x000C, // lparam: const char* (Windows-1252, NUL-terminated)
    kPlMsgGetText = 0x000D, // wparam: buffer size; lparam: char*; answer: length copied
    kPlMsgGetTextLength = 0x000E,
    kPlMsgPaint = 0x000F,
    kPlMsgClose = 0x0010,
    kPlMsgQuit = 0x0012, // wparam: exit code
    kPlMsgEraseBackground = 0x0014,
    kPlMsgSysColorChange = 0x0015,
    kPlMsgShowWindow = 0x0018,  // wparam: 1 shown, 0 hidden
    kPlMsgActivateApp = 0x001C, // wparam: 1 the program became active, 0 it lost activation
    kPlMsgSetCursor = 0x0020,
    kPlMsgMouseActivate = 0x0021,
    kPlMsgGetMinMaxInfo = 0x0024, // lparam: PlMinMaxInfo*
    kPlMsgDrawItem = 0x002B,
    kPlMsgMeasureItem = 0x002C,
    kPlMsgWindowPosChanging = 0x0046, // lparam: PlWindowPos*, which the procedure may change
    kPlMsgWindowPosChanged = 0x0047,  // lparam: const PlWindowPos*
    kPlMsgDisplayChange = 0x007E,
    kPlMsgGetIcon = 0x007F,   // wparam: kPlIconSmall or kPlIconBig; answer: the const PlIcon* or 0
    kPlMsgSetIcon = 0x0080,   // wparam: as kPlMsgGetIcon; lparam: const PlIcon*; answer: the previous one
    kPlMsgNcCreate = 0x0081,  // answer 0 refuses the window
    kPlMsgNcDestroy = 0x0082, // after the children are destroyed: the last message of a window
    kPlMsgNcLButtonDown = 0x00A1,
    kPlMsgNcRButtonDown = 0x00A4,
    kPlMsgNcMButtonDown = 0x00A7,
    kPlMsgKeyFirst = 0x0100,
    kPlMsgKeyDown = 0x0100, // wparam: virtual key (platform/Keys.h); lparam: see kPlKeyData*
    kPlMsgKeyUp = 0x0101,
    kPlMsgChar = 0x0102, // wparam: Windows-1252 character
    kPlMsgSysKeyDown = 0x0104,
    kPlMsgSysKeyUp = 0x0105,
    kPlMsgSysChar = 0x0106,
    kPlMsgKeyLast = 0x0109,
    kPlMsgInitDialog = 0x0110,
    kPlMsgCommand = 0x0111,
    kPlMsgSysCommand = 0x0112, // wparam: kPlSysCommand* (low 4 bits are not part of the code)
    kPlMsgTimer = 0x0113,      // wparam: timer id; lparam: the timer's routine or 0
    kPlMsgHScroll = 0x0114,
    kPlMsgVScroll = 0x0115,
    kPlMsgInitMenu = 0x0116,
    kPlMsgInitMenuPopup = 0x0117,
    kPlMsgMenuSelect = 0x011F,
    kPlMsgMouseFirst = 0x0200,
    kPlMsgMouseMove = 0x0200, // wparam: kPlMouseFlag*; lparam: client x low, y high (signed)
    kPlMsgLButtonDown = 0x0201,
    kPlMsgLButtonUp = 0x0202,
    kPlMsgLButtonDoubleClick = 0x0203,
    kPlMsgRButtonDown = 0x0204,
    kPlMsgRButtonUp = 0x0205,
    kPlMsgRButtonDoubleClick = 0x0206,
    kPlMsgMButtonDown = 0x0207,
    kPlMsgMButtonUp = 0x0208,
    kPlMsgMButtonDoubleClick = 0x0209,
    kPlMsgMouseWheel = 0x020A, // wparam: delta (120 a notch) high, flags low; lparam: screen x, y
    kPlMsgMouseLast = 0x020E,
    kPlMsgCaptureChanged = 0x0215, // lparam: the window that takes the capture
    kPlMsgEnterSizeMove = 0x0231,
    kPlMsgExitSizeMove = 0x0232,
    kPlMsgDropFiles = 0x0233,
    kPlMsgQueryNewPalette = 0x030F,
    kPlMsgPaletteChanged = 0x0311,
    kPlMsgMciNotify = 0x03B9,
    kPlMsgUser = 0x0400,
    kPlMsgApp = 0x8000,
};

// wparam of kPlMsgSetIcon and kPlMsgGetIcon.
enum : unsigned {
    kPlIconSmall = 0,
    kPlIconBig = 1,
};

// wparam of kPlMsgSize.
enum : unsigned { kPlSizeRestored = 0, kPlSizeMinimized = 1, kPlSizeMaximized = 2 };

// wparam of kPlMsgSysCommand, compared after masking with 0xFFF0.
enum : unsigned {
    kPlSysCommandSize = 0xF000,
    kPlSysCommandMove = 0xF010,
    kPlSysCommandMinimize = 0xF020,
    kPlSysCommandMaximize = 0xF030,
    kPlSysCommandClose = 0xF060,
    kPlSysCommandKeyMenu = 0xF100,
    kPlSysCommandRestore = 0xF120,
};

// Key and button flags in the wparam of mouse messages.
enum : unsigned {
    kPlMouseFlagLeft = 0x0001,
    kPlMouseFlagRight = 0x0002,
    kPlMouseFlagShift = 0x0004,
    kPlMouseFlagControl = 0x0008,
    kPlMouseFlagMiddle = 0x0010,
};

// Bits of the lparam of key messages: repeat count in bits 0-15, scan code in bits 16-23.
enum : uint32_t {
    kPlKeyDataExtended = 1u << 24,
    kPlKeyDataAltDown = 1u << 29,
    kPlKeyDataWasDown = 1u << 30,
    kPlKeyDataReleased = 1u << 31,
};

// Window styles. Applications pass whole style words (0x42000000, 0x02CF0000), so the bits
// are those words' bits.
enum : uint32_t {
    kPlStylePopup = 0x80000000,
    kPlStyleChild = 0x40000000,
    kPlStyleMinimize = 0x20000000,
    kPlStyleVisible = 0x10000000,
    kPlStyleDisabled = 0x08000000,
    kPlStyleClipSiblings = 0x04000000,
    kPlStyleClipChildren = 0x02000000,
    kPlStyleMaximize = 0x01000000,
    kPlStyleCaption = 0x00C00000, // border and dialog frame together
    kPlStyleBorder = 0x00800000,
    kPlStyleDialogFrame = 0x00400000,
    kPlStyleVScroll = 0x00200000,
    kPlStyleHScroll = 0x00100000,
    kPlStyleSysMenu = 0x00080000,
    kPlStyleThickFrame = 0x00040000,
    kPlStyleMinimizeBox = 0x00020000,
    kPlStyleMaximizeBox = 0x00010000,
    kPlStyleOverlappedWindow = 0x00CF0000,
};

// Extended styles.
enum : uint32_t {
    kPlExStyleNoParentNotify = 0x00000004,
    kPlExStyleTopmost = 0x00000008,
    kPlExStyleAcceptFiles = 0x00000010,
    kPlExStyleToolWindow = 0x00000080,
    kPlExStyleClientEdge = 0x00000200,
    kPlExStyleMdiChild = 0x00000040,
};

// Class styles.
enum : uint32_t {
    kPlClassVRedraw = 0x0001,
    kPlClassHRedraw = 0x0002,
    kPlClassDoubleClicks = 0x0008, // button presses close in time and place become double clicks
    kPlClassOwnDc = 0x0020,
};

// Commands of PlShowWindow.
enum : int {
    kPlShowHide = 0,
    kPlShowNormal = 1,
    kPlShowMinimized = 2,
    kPlShowMaximized = 3,
    kPlShowNoActivate = 4,
    kPlShow = 5,
    kPlShowMinimize = 6,
    kPlShowMinNoActive = 7,
    kPlShowNA = 8,
    kPlShowRestore = 9,
    kPlShowDefault = 10,
};

// Flags of PlSetWindowPos.
enum : unsigned {
    kPlPosNoSize = 0x0001,
    kPlPosNoMove = 0x0002,
    kPlPosNoZOrder = 0x0004,
    kPlPosNoRedraw = 0x0008,
    kPlPosNoActivate = 0x0010,
    kPlPosFrameChanged = 0x0020,
    kPlPosShowWindow = 0x0040,
    kPlPosHideWindow = 0x0080,
};

// Flags of PlRedrawWindow.
enum : unsigned {
    kPlRedrawInvalidate = 0x0001,
    kPlRedrawErase = 0x0004,
    kPlRedrawValidate = 0x0008,
    kPlRedrawAllChildren = 0x0080,
    kPlRedrawUpdateNow = 0x0100,
    kPlRedrawEraseNow = 0x0200,
    kPlRedrawFrame = 0x0400,
};

// Flags of PlPeekMessage.
enum : unsigned { kPlPeekNoRemove = 0x0000, kPlPeekRemove = 0x0001 };

// Answers of kPlMsgMouseActivate.
enum : int {
    kPlMouseActivate = 1,
    kPlMouseActivateAndEat = 2,
    kPlMouseNoActivate = 3,
    kPlMouseNoActivateAndEat = 4
};

// Packing of two 16-bit halves into a message argument, as coordinates and sizes travel.
constexpr intptr_t PlMakeLParam(int low, int high) {
    return intptr_t(uint32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)));
}
constexpr unsigned PlLowWord(uintptr_t v) {
    return unsigned(v & 0xFFFF);
}
constexpr unsigned PlHighWord(uintptr_t v) {
    return unsigned((v >> 16) & 0xFFFF);
}
constexpr int PlSignedLowWord(uintptr_t v) {
    return int(int16_t(uint16_t(v & 0xFFFF)));
}
constexpr int PlSignedHighWord(uintptr_t v) {
    return int(int16_t(uint16_t((v >> 16) & 0xFFFF)));
}
