; The Windows installer, made by scripts/package --windows with Debian's
; makensis:
;   makensis -DVERSION=1.0.0 -DICON=updater.ico -DFILES=install.nsh
;            -DUNFILES=uninstall.nsh -DOUTFILE=updater-1.0.0-setup.exe updater.nsi
; FILES holds the File commands for the program's files, UNFILES the matching
; Delete and RMDir commands, so the uninstaller removes exactly what was
; installed. A per-user install: no administrator rights, nothing outside the
; user's own folders and registry.
; A 64-bit installer for the 64-bit program (and for Wine without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Updater"
!define REFRESH_SHORTCUT "Update Quorvane file"
!define SETTINGS_SHORTCUT "${PRODUCT} settings folder"
; The Start menu folder that holds the three shortcuts.
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The shortcut starts the program here, where it keeps its config.ini.
!define WORK_FOLDER "$APPDATA\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; The line above the buttons names the product, not the tool that made the installer.
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The last page offers to start the program, as its Start-menu shortcut does.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; CreateShortCut takes the current output folder as the shortcut's "Start in".
  CreateDirectory "${WORK_FOLDER}"
  SetOutPath "${WORK_FOLDER}"
  ; An earlier version put its shortcuts straight into the Start menu.
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${REFRESH_SHORTCUT}.lnk"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\updater.exe" "" "$INSTDIR\updater.exe" 0
  ; The refresh of the remembered file, in a console window that shows the
  ; result until a key is pressed; "start /b /wait" waits for the windowed program
  ; and keeps it in this console. It adds its dated line to updater.log in the
  ; settings folder, where the scheduled refresh of README.txt adds its own,
  ; and the console shows that same line.
  CreateShortCut "${MENU_FOLDER}\${REFRESH_SHORTCUT}.lnk" "$SYSDIR\cmd.exe" \
    '/c start "" /b /wait "$INSTDIR\updater.exe" --export --log updater.log & pause' \
    "$INSTDIR\updater.exe" 0
  ; Opens the folder of config.ini in Explorer.
  CreateShortCut "${MENU_FOLDER}\${SETTINGS_SHORTCUT}.lnk" "${WORK_FOLDER}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\updater.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The rest of the uninstall entry, once every file is in place: who made the
; program and the room it takes, in KiB.
Section "-Uninstall entry"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Updater developers"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; In the folder where the shortcut starts it, which holds its config.ini.
Function StartProgram
  SetOutPath "${WORK_FOLDER}"
  Exec '"$INSTDIR\updater.exe"'
FunctionEnd

Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  Delete "${MENU_FOLDER}\${REFRESH_SHORTCUT}.lnk"
  Delete "${MENU_FOLDER}\${SETTINGS_SHORTCUT}.lnk"
  RMDir "${MENU_FOLDER}"
  ; Removed only when empty: the user's config.ini and updater.log stay.
  RMDir "${WORK_FOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
