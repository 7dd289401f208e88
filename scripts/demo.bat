@echo off
rem Lays the demo out in a fresh folder of its own (never among your own files) and starts the
rem program there, as scripts/demo.sh does on Linux.
setlocal
set "here=%~dp0"
:pick
set "scratch=%TEMP%\merkasto-demo-%RANDOM%%RANDOM%"
if exist "%scratch%" goto pick
rem Each step is checked by what it leaves, which every cmd reports alike.
mkdir "%scratch%"
if not exist "%scratch%\" exit /b 1
for %%f in (KINGBLOK.TXT KINGLIN.TXT TELEGAZ.TXT MERKASTO.PFL MOX.txt) do (
  copy /y "%here%demo\%%f" "%scratch%\" >nul
  if not exist "%scratch%\%%f" exit /b 1
)
xcopy /e /i /q /y "%here%demo\eod" "%scratch%\eod" >nul
if not exist "%scratch%\eod\wig.csv" exit /b 1
cd /d "%scratch%"
"%here%moxdb.exe" build MOX.txt MOX.DAT >nul
if not exist MOX.DAT exit /b 1
rem The program clears the screen as it starts, so the hints are kept in the folder too and
rem the program waits for a key.
call :hints >"%scratch%\DEMO.TXT"
if not exist "%scratch%\DEMO.TXT" exit /b 1
type "%scratch%\DEMO.TXT"
echo These hints are also in %scratch%\DEMO.TXT; the program clears the screen as it starts.
pause
"%here%merkasto.exe"
exit /b %errorlevel%

:hints
echo.
echo Demo folder: %scratch%
echo   MOX.DAT       12 companies, sessions 1 to 60 (built from MOX.txt)
echo   KINGBLOK.TXT  session 61, KING block layout   -^> choice 1, then type KINGBLOK.TXT
echo   KINGLIN.TXT   session 61, KING line layout    -^> choice 1, then type KINGLIN.TXT
echo   TELEGAZ.TXT   session 61, teletext capture    -^> choice 2, then type TELEGAZ.TXT
echo   MERKASTO.PFL  a portfolio of four holdings    -^> choice 5
echo   eod\          sessions 61 to 80 as today's end-of-day files (CSV per company, WIG, many tickers):
echo                   "%here%moxdb.exe" import eod\amberbud.csv eod\cerpol.csv eod\mazbank.csv eod\notowania.txt eod\wig.csv eod\zachodbank.csv
echo                 then choice 4 (export from session 61) and choice 5 (portfolio) on the result
echo Choice 4 exports prices (try file CENY.TXT from session 50); choice 3 records a split.
echo An import changes MOX.DAT (the previous one is kept as MOX.OLD); to start over, run this again.
echo Look inside: "%here%moxdb.exe" dump "%scratch%\MOX.DAT"
echo Each run does one thing; start it again in the folder with:
echo   cd /d "%scratch%" ^&^& "%here%merkasto.exe"
echo.
exit /b 0
