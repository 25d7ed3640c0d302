; The Windows installer: per-machine into Program Files\Vesika, a Start-menu
; entry and a desktop shortcut for every user, an uninstaller registered with
; Apps & Features. Nothing is written outside the program's folder, the two
; shortcuts and the uninstall key.
; scripts/build-windows-installer passes:
;   VERSION   the program's version
;   STAGE     the folder laid out as it is installed
;   FILELIST  an include file that removes exactly the staged files and folders
;   SIZE_KB   the installed size
;   OUTFILE   the setup program to write
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesika"
!define UNINSTALLER "vesika-kaldir.exe"

Name "Vesika"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vesika"
BrandingText "Vesika ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1055 "ProductName" "Vesika"
VIAddVersionKey /LANG=1055 "FileDescription" "Vesika kurulumu"
VIAddVersionKey /LANG=1055 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "CompanyName" "Vesika geliştiricileri"
VIAddVersionKey /LANG=1055 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${STAGE}\vesika.ico"
!define MUI_UNICON "${STAGE}\vesika.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\vesika.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Vesika'yı şimdi başlat"

; The stock Turkish text names a button ("Kabul Ediyorum") that reads "Katılıyorum".
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Sözleşmenin koşullarını kabul ediyorsanız Katılıyorum düğmesine basın. Vesika'yı kurmak için sözleşmeyi kabul etmelisiniz."

; Modern UI gives every page the subcaption " ", which Windows puts after the
; caption: the title bar would end in a space. Each page sets the title whole.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetTitle
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetTitle
!insertmacro MUI_PAGE_LICENSE "${STAGE}\lisanslar\COPYING.txt"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetTitle
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetTitle
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetTitle
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.SetTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.SetTitle
!insertmacro MUI_UNPAGE_INSTFILES
; Where the uninstall ends: the finished list would keep the spaced title.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.SetTitle
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "Turkish"

!define SETUP_TITLE "Vesika ${VERSION} Kurulumu"
!define UNINSTALL_TITLE "Vesika Kaldırma"
Caption "${SETUP_TITLE}"
UninstallCaption "${UNINSTALL_TITLE}"

Function SetTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${SETUP_TITLE}"
FunctionEnd

Function un.SetTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${UNINSTALL_TITLE}"
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Vesika 64 bit Windows gerektirir." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Vesika" Main
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The shortcuts start the program in the home folder of whoever runs it, which
  ; always exists (a redirected Documents may not), never among the program's
  ; files; the program's first open dialog then shows that user's Pictures.
  ; A shortcut's start folder is the output folder when it is made.
  StrCpy $OUTDIR "%USERPROFILE%"
  CreateShortcut "$SMPROGRAMS\Vesika.lnk" "$INSTDIR\vesika.exe" "" "$INSTDIR\vesika.exe" 0
  CreateShortcut "$DESKTOP\Vesika.lnk" "$INSTDIR\vesika.exe" "" "$INSTDIR\vesika.exe" 0
  SetOutPath "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vesika"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vesika geliştiricileri"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vesika.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Vesika.lnk"
  Delete "$DESKTOP\Vesika.lnk"
  ; Exactly what was installed: a folder chosen by the user may hold more.
  !include "${FILELIST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
