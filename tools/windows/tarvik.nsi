; The Tarvik suite's installer for 64-bit Windows, made by tools/windows/package.sh with
;   makensis -DVERSION=... -DSTAGE=<the staged files> -DSHORTCUTS=<names.nsh> -DOUTFILE=...
; Silent with /S, the uninstaller too. Installs the programs into Program Files\Tarvik, the glyph
; table and the web console into the machine's data folder (%ProgramData%\Tarvik), Start menu
; entries for the window programs in the user's language and the .tvk file type opening in the
; editor; the uninstaller removes all of it, and no file it did not install.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

Name "Tarvik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarvik"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik"
!define PICTURE_TYPE "Tarvik.Picture"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

!include "${SHORTCUTS}"
LangString PictureType ${LANG_ENGLISH} "Tarvik picture"
LangString PictureType ${LANG_RUSSIAN} "Изображение Tarvik"

!macro Shortcut program
    CreateShortcut "$SMPROGRAMS\Tarvik\$(Name_${program}).lnk" "$INSTDIR\bin\${program}.exe"
!macroend

Section "Tarvik"
    SetShellVarContext all
    SetRegView 64

    SetOutPath "$INSTDIR\bin"
    File /r "${STAGE}/bin/*.*"
    SetOutPath "$INSTDIR\doc"
    File /r "${STAGE}/doc/*.*"
    SetOutPath "$APPDATA\Tarvik"
    File "${STAGE}/share/tvk/chartable.tvk"
    SetOutPath "$APPDATA\Tarvik\web"
    File /r "${STAGE}/share/tvk/web/*.*"
    SetOutPath "$INSTDIR"

    CreateDirectory "$SMPROGRAMS\Tarvik"
    !insertmacro Shortcut tvkclock
    !insertmacro Shortcut tvkticker
    !insertmacro Shortcut tvkeditor
    !insertmacro Shortcut tvktext
    !insertmacro Shortcut tvklive

    WriteRegStr HKCR ".tvk" "" "${PICTURE_TYPE}"
    WriteRegStr HKCR "${PICTURE_TYPE}" "" "$(PictureType)"
    WriteRegStr HKCR "${PICTURE_TYPE}\shell\open\command" "" '"$INSTDIR\bin\tvkeditor.exe" "%1"'

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarvik"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarvik"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64

    RMDir /r "$INSTDIR\bin"
    RMDir /r "$INSTDIR\doc"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; The agents' state folders stay, and so the data folder that holds them.
    Delete "$APPDATA\Tarvik\chartable.tvk"
    RMDir /r "$APPDATA\Tarvik\web"
    RMDir "$APPDATA\Tarvik"
    RMDir /r "$SMPROGRAMS\Tarvik"

    ReadRegStr $0 HKCR ".tvk" ""
    StrCmp $0 "${PICTURE_TYPE}" 0 +2
        DeleteRegKey HKCR ".tvk"
    DeleteRegKey HKCR "${PICTURE_TYPE}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
