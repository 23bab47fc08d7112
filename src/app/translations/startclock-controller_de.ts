<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ClockOffsetLabel</name>
    <message>
        <source>Clock − PC: %1 s (from 1 start)</source>
        <translation>Uhr − PC: %1 s (aus 1 Start)</translation>
    </message>
    <message>
        <source>Clock − PC: %1 s (from %2 starts)</source>
        <translation>Uhr − PC: %1 s (aus %2 Starts)</translation>
    </message>
    <message>
        <source> — the clock&apos;s time moved by %1 s</source>
        <translation> — die Zeit der Uhr sprang um %1 s</translation>
    </message>
    <message>
        <source> — the clock&apos;s date rolled where the PC&apos;s did not</source>
        <translation> — das Datum der Uhr wechselte, das des PCs nicht</translation>
    </message>
</context>
<context>
    <name>MenuSummary</name>
    <message>
        <source>Time Between Starts : %1:%2</source>
        <translation>Zeit zwischen Starts : %1:%2</translation>
    </message>
    <message>
        <source>Disk Green : %1</source>
        <translation>Scheibe Grün : %1</translation>
    </message>
    <message>
        <source>Disk Red : %1</source>
        <translation>Scheibe Rot : %1</translation>
    </message>
    <message>
        <source>Disk Yellow : %1</source>
        <translation>Scheibe Gelb : %1</translation>
    </message>
    <message>
        <source>Time to CountDown : %1</source>
        <translation>Countdown-Zeit : %1</translation>
    </message>
    <message>
        <source>Single Beep : %1</source>
        <translation>Einzelton : %1</translation>
    </message>
    <message>
        <source>Continuous Beep : %1</source>
        <translation>Dauerton : %1</translation>
    </message>
</context>
<context>
    <name>PortStatusText</name>
    <message>
        <source>&gt; OK &lt;</source>
        <translation>&gt; OK &lt;</translation>
    </message>
    <message>
        <source>&gt;ERR: OCCUPIED&lt;</source>
        <translation>&gt;FEHLER: BELEGT&lt;</translation>
    </message>
    <message>
        <source>&gt;ERR: NOT EXIST&lt;</source>
        <translation>&gt;FEHLER: FEHLT&lt;</translation>
    </message>
    <message>
        <source>&gt;ERR: NO ACCESS&lt;</source>
        <translation>&gt;KEIN ZUGRIFF&lt;</translation>
    </message>
    <message>
        <source>&gt; ERROR: %1 &lt;</source>
        <translation>&gt; FEHLER: %1 &lt;</translation>
    </message>
    <message>
        <source>a folder, not a serial device</source>
        <translation>ein Ordner, kein serielles Gerät</translation>
    </message>
    <message>
        <source>a file, not a serial device</source>
        <translation>eine Datei, kein serielles Gerät</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation>kein serielles Gerät</translation>
    </message>
</context>
<context>
    <name>RaceDbForwarderWorker</name>
    <message>
        <source>connected</source>
        <translation>verbunden</translation>
    </message>
    <message>
        <source>1 start waiting</source>
        <translation>1 Start wartet</translation>
    </message>
    <message>
        <source>%1 starts waiting</source>
        <translation>%1 Starts warten</translation>
    </message>
    <message>
        <source>offline since %1</source>
        <translation>getrennt seit %1</translation>
    </message>
</context>
<context>
    <name>RaceDbStartsWorker</name>
    <message>
        <source>connected</source>
        <translation>verbunden</translation>
    </message>
    <message>
        <source>offline since %1</source>
        <translation>getrennt seit %1</translation>
    </message>
</context>
<context>
    <name>StartListDocument</name>
    <message>
        <source>Start times: %1</source>
        <translation>Startzeiten: %1</translation>
    </message>
    <message>
        <source>Station: %1</source>
        <translation>Station: %1</translation>
    </message>
    <message>
        <source>Clock: %1</source>
        <translation>Uhr: %1</translation>
    </message>
    <message>
        <source>1 start</source>
        <translation>1 Start</translation>
    </message>
    <message>
        <source>%1 starts</source>
        <translation>%1 Starts</translation>
    </message>
    <message>
        <source>No starts in this view.</source>
        <translation>Keine Starts in dieser Ansicht.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>cannot paint the pages</source>
        <translation>die Seiten lassen sich nicht zeichnen</translation>
    </message>
</context>
<context>
    <name>StartListModel</name>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
</context>
<context>
    <name>StatusCaption</name>
    <message>
        <source> &gt;&gt; ACK &lt;&lt;</source>
        <translation> &gt;&gt; ACK &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; NACK &lt;&lt;</source>
        <translation> &gt;&gt; NACK &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; TIMEOUT &lt;&lt;</source>
        <translation> &gt;&gt; ZEITLIMIT &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; PORT LOST &lt;&lt;</source>
        <translation> &gt;&gt; PORT WEG &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; WRITE FAILED &lt;&lt;</source>
        <translation> &gt;&gt; SCHREIBFEHLER &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; RECONNECTED &lt;&lt;</source>
        <translation> &gt;&gt; WIEDER DA &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; SEND AGAIN &lt;&lt;</source>
        <translation> &gt;&gt; NEU SENDEN &lt;&lt;</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About Varo Controller</source>
        <translation>Über Varo Controller</translation>
    </message>
    <message>
        <source>Brand logo</source>
        <translation>Markenlogo</translation>
    </message>
    <message>
        <source>Logo banner</source>
        <translation>Logo-Banner</translation>
    </message>
    <message>
        <source>Picture of the clock</source>
        <translation>Bild der Uhr</translation>
    </message>
    <message>
        <source>Lumo controller</source>
        <translation>Lumo controller</translation>
    </message>
    <message>
        <source>Time precision selection only available from clock version 3.0G and following.</source>
        <translation>Die Wahl der Zeitgenauigkeit gibt es erst ab Uhrversion 3.0G.</translation>
    </message>
    <message>
        <source>V-</source>
        <translation>V-</translation>
    </message>
    <message>
        <source>Contact notice</source>
        <translation>Kontakthinweis</translation>
    </message>
    <message>
        <source>Comments and ideas are welcome - please write to lumo-info@example.org</source>
        <translation>Anmerkungen und Ideen sind willkommen - bitte an lumo-info@example.org schreiben</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>frmAcoustic</name>
    <message>
        <source>Set Acoustic Signal</source>
        <translation>Tonsignal einstellen</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Bild der Startuhr</translation>
    </message>
    <message>
        <source>Disk light and countdown display, blacked out</source>
        <translation>Scheibenlicht und Countdown-Anzeige, abgedunkelt</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Loudspeaker</source>
        <translation>Lautsprecher</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
</context>
<context>
    <name>frmCountDown</name>
    <message>
        <source>Set the time to Countdown</source>
        <translation>Countdown-Zeit einstellen</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Bild der Startuhr</translation>
    </message>
    <message>
        <source>Countdown tens digit</source>
        <translation>Countdown-Zehnerstelle</translation>
    </message>
    <message>
        <source>Countdown units digit</source>
        <translation>Countdown-Einerstelle</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Tens up</source>
        <translation>Zehner hoch</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Tens down</source>
        <translation>Zehner runter</translation>
    </message>
    <message>
        <source>Units up</source>
        <translation>Einer hoch</translation>
    </message>
    <message>
        <source>Units down</source>
        <translation>Einer runter</translation>
    </message>
</context>
<context>
    <name>frmDisk</name>
    <message>
        <source>Select time for Disk</source>
        <translation>Zeit für die Scheibe wählen</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Bild der Startuhr</translation>
    </message>
    <message>
        <source>Disk light in the colour being set</source>
        <translation>Scheibenlicht in der eingestellten Farbe</translation>
    </message>
    <message>
        <source>Countdown display, blacked out</source>
        <translation>Countdown-Anzeige, abgedunkelt</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Time before the red color comes again after an ideal start.</source>
        <translation>Zeit, bis nach einem idealen Start wieder Rot kommt.</translation>
    </message>
    <message>
        <source>Time when comes the yellow color before the ideal start. When setted to &apos;0&apos;, the yellow is not used.</source>
        <translation>Zeit vor dem idealen Start, zu der Gelb kommt. Bei &apos;0&apos; wird Gelb nicht benutzt.</translation>
    </message>
    <message>
        <source>Time when comes the green color before the ideal start.</source>
        <translation>Zeit vor dem idealen Start, zu der Grün kommt.</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>Lumo - controller</source>
        <translation>Lumo - controller</translation>
    </message>
    <message>
        <source>Receive Buffer :</source>
        <translation>Empfangen :</translation>
    </message>
    <message>
        <source>clear</source>
        <translation>leeren</translation>
    </message>
    <message>
        <source>Command Status : </source>
        <translation>Befehlsstatus : </translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Bild der Startuhr</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Racing Mode</source>
        <translation>Rennmodus</translation>
    </message>
    <message>
        <source>Delta Start</source>
        <translation>Startabstand</translation>
    </message>
    <message>
        <source>Color Disk</source>
        <translation>Farbscheibe</translation>
    </message>
    <message>
        <source>Count Down</source>
        <translation>Countdown</translation>
    </message>
    <message>
        <source>Acoustic Signal</source>
        <translation>Tonsignal</translation>
    </message>
    <message>
        <source>Get Starts</source>
        <translation>Startzeiten</translation>
    </message>
    <message>
        <source>Time Measure</source>
        <translation>Zeitmessung</translation>
    </message>
    <message>
        <source>GPS Time</source>
        <translation>GPS-Zeit</translation>
    </message>
    <message>
        <source>Get parameters from Clock</source>
        <translation>Parameter von der Uhr holen</translation>
    </message>
    <message>
        <source>Send parameters to Clock</source>
        <translation>Parameter an die Uhr senden</translation>
    </message>
    <message>
        <source>About Lumo controller ...</source>
        <translation>Über Lumo controller ...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Connected ...</source>
        <translation>Verbindung ...</translation>
    </message>
    <message>
        <source>Port setup ...</source>
        <translation>Port-Einrichtung ...</translation>
    </message>
    <message>
        <source>&amp;Race is Running</source>
        <translation>&amp;Rennen läuft</translation>
    </message>
    <message>
        <source>&amp;Time between starts ...</source>
        <translation>&amp;Zeit zwischen Starts ...</translation>
    </message>
    <message>
        <source>Disk &amp;Red ...</source>
        <translation>Scheibe &amp;Rot ...</translation>
    </message>
    <message>
        <source>Disk &amp;Green ...</source>
        <translation>Scheibe &amp;Grün ...</translation>
    </message>
    <message>
        <source>Disk &amp;Yellow ...</source>
        <translation>Scheibe G&amp;elb ...</translation>
    </message>
    <message>
        <source>Time to &amp;Count Down ...</source>
        <translation>&amp;Countdown-Zeit ...</translation>
    </message>
    <message>
        <source>Continuous Beep ...</source>
        <translation>Dauerton ...</translation>
    </message>
    <message>
        <source>Single Beep ...</source>
        <translation>Einzelton ...</translation>
    </message>
    <message>
        <source>Get Start Times</source>
        <translation>Startzeiten abrufen</translation>
    </message>
    <message>
        <source>Start times list ...</source>
        <translation>Startzeitenliste ...</translation>
    </message>
    <message>
        <source>Measure Precision</source>
        <translation>Messgenauigkeit</translation>
    </message>
    <message>
        <source>GPS correction</source>
        <translation>GPS-Korrektur</translation>
    </message>
    <message>
        <source>Lumo - controller (simulated clock)</source>
        <translation>Lumo - controller (simulierte Uhr)</translation>
    </message>
    <message>
        <source>The port is back after a loss that cut &quot;Send parameters to Clock&quot; short: the clock holds only part of the values.</source>
        <translation>Der Port ist nach einem Ausfall zurück, der „Parameter an die Uhr senden“ abgebrochen hat: die Uhr hat nur einen Teil der Werte.</translation>
    </message>
    <message>
        <source>Race journal</source>
        <translation>Rennjournal</translation>
    </message>
    <message>
        <source>The race journal: %1.
The controller works on; the start times list tells the state.</source>
        <translation>Das Rennjournal: %1.
Das Programm arbeitet weiter; die Startzeitenliste zeigt den Stand.</translation>
    </message>
    <message>
        <source>The race journal: %1.</source>
        <translation>Das Rennjournal: %1.</translation>
    </message>
    <message>
        <source>SETTED</source>
        <translation>GESETZT</translation>
    </message>
    <message>
        <source>Set Continuous Acoustic signal</source>
        <translation>Dauerton einstellen</translation>
    </message>
    <message>
        <source>Set Single Acoustic signal</source>
        <translation>Einzelton einstellen</translation>
    </message>
    <message>
        <source>Race database ...</source>
        <translation>Renndatenbank ...</translation>
    </message>
    <message>
        <source>A password does not go into the URI, nor into the settings: give it through ~/.pgpass, PGPASSFILE, PGPASSWORD or a service file.</source>
        <translation>Ein Passwort gehört weder in die URI noch in die Einstellungen: geben Sie es über ~/.pgpass, PGPASSFILE, PGPASSWORD oder eine Dienstdatei an.</translation>
    </message>
    <message>
        <source>The station is a database user&apos;s name: lower-case letters, digits and _, at most 63.</source>
        <translation>Die Station ist der Name eines Datenbankbenutzers: Kleinbuchstaben, Ziffern und _, höchstens 63.</translation>
    </message>
    <message>
        <source>not set</source>
        <translation>nicht eingestellt</translation>
    </message>
    <message>
        <source>nothing is sent without the journal</source>
        <translation>ohne Journal wird nichts gesendet</translation>
    </message>
    <message>
        <source>connecting ...</source>
        <translation>verbinde ...</translation>
    </message>
</context>
<context>
    <name>frmPortSetup</name>
    <message>
        <source>Port setup</source>
        <translation>Port-Einrichtung</translation>
    </message>
    <message>
        <source>Serial devices present</source>
        <translation>Vorhandene serielle Geräte</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Stable name</source>
        <translation>Fester Name</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>Hersteller</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>USB id</source>
        <translation>USB-ID</translation>
    </message>
    <message>
        <source>Each Com opens</source>
        <translation>Jeder Com öffnet</translation>
    </message>
    <message>
        <source>Com&amp;1</source>
        <translation>Com&amp;1</translation>
    </message>
    <message>
        <source>Com&amp;2</source>
        <translation>Com&amp;2</translation>
    </message>
    <message>
        <source>Com&amp;3</source>
        <translation>Com&amp;3</translation>
    </message>
    <message>
        <source>Com&amp;4</source>
        <translation>Com&amp;4</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Other device ...</source>
        <translation>Anderes Gerät ...</translation>
    </message>
    <message>
        <source>Default (%1)</source>
        <translation>Standard (%1)</translation>
    </message>
    <message>
        <source>%1 (not present)</source>
        <translation>%1 (nicht vorhanden)</translation>
    </message>
    <message>
        <source>Other device</source>
        <translation>Anderes Gerät</translation>
    </message>
    <message>
        <source>The device Com%1 opens (a path, such as /dev/rfcomm0):</source>
        <translation>Das Gerät, das Com%1 öffnet (ein Pfad, etwa /dev/rfcomm0):</translation>
    </message>
</context>
<context>
    <name>frmPrecision</name>
    <message>
        <source>Time measure precision</source>
        <translation>Messgenauigkeit</translation>
    </message>
    <message>
        <source>1/100 sec.</source>
        <translation>1/100 sec.</translation>
    </message>
    <message>
        <source>Net Time</source>
        <translation>Nettozeit</translation>
    </message>
    <message>
        <source>Real Time</source>
        <translation>Echtzeit</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Coarser precision</source>
        <translation>Gröbere Genauigkeit</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Finer precision</source>
        <translation>Feinere Genauigkeit</translation>
    </message>
    <message>
        <source>Sample Printer Paper</source>
        <translation>Beispiel Druckerpapier</translation>
    </message>
    <message>
        <source>IDEAL TIME  11:00:30.00
 
11:01:01.52
 
DIFF             + 1.5
</source>
        <translation>IDEAL TIME  11:00:30.00
 
11:01:01.52
 
DIFF             + 1.5
</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>frmRaceDb</name>
    <message>
        <source>Race database</source>
        <translation>Renndatenbank</translation>
    </message>
    <message>
        <source>&amp;URI:</source>
        <translation>&amp;URI:</translation>
    </message>
    <message>
        <source>Empty: no race database. A password goes into ~/.pgpass, PGPASSFILE, PGPASSWORD or a service file, never here.</source>
        <translation>Leer: keine Renndatenbank. Ein Passwort gehört in ~/.pgpass, PGPASSFILE, PGPASSWORD oder eine Dienstdatei, nie hierher.</translation>
    </message>
    <message>
        <source>&amp;Station:</source>
        <translation>&amp;Station:</translation>
    </message>
    <message>
        <source>the database user</source>
        <translation>der Datenbankbenutzer</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>Zustand:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>frmSerialPort</name>
    <message>
        <source>Serial Port selection</source>
        <translation>Auswahl der Schnittstelle</translation>
    </message>
    <message>
        <source>Serial Port Choice</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Com1</source>
        <translation>Com1</translation>
    </message>
    <message>
        <source>Com2</source>
        <translation>Com2</translation>
    </message>
    <message>
        <source>Com3</source>
        <translation>Com3</translation>
    </message>
    <message>
        <source>Com4</source>
        <translation>Com4</translation>
    </message>
    <message>
        <source>Port Status</source>
        <translation>Port-Status</translation>
    </message>
    <message>
        <source>Picture of a 9-pin serial connector</source>
        <translation>Bild eines 9-poligen seriellen Steckers</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>VERBINDEN</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>TRENNEN</translation>
    </message>
    <message>
        <source>Opens %1</source>
        <translation>Öffnet %1</translation>
    </message>
    <message>
        <source>In use by %1</source>
        <translation>Belegt von %1</translation>
    </message>
    <message>
        <source>Opens the simulated clock (%1)</source>
        <translation>Öffnet die simulierte Uhr (%1)</translation>
    </message>
</context>
<context>
    <name>frmStartList</name>
    <message>
        <source>Start times list</source>
        <translation>Startzeitenliste</translation>
    </message>
    <message>
        <source>Day:</source>
        <translation>Tag:</translation>
    </message>
    <message>
        <source>Show rehearsal starts</source>
        <translation>Probestarts zeigen</translation>
    </message>
    <message>
        <source>Starts from a simulated clock</source>
        <translation>Starts einer simulierten Uhr</translation>
    </message>
    <message>
        <source>Start number</source>
        <translation>Startnummer</translation>
    </message>
    <message>
        <source>Clock time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Ideal time</source>
        <translation>Idealzeit</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Differenz</translation>
    </message>
    <message>
        <source>Received at (local time)</source>
        <translation>Empfangen um (Ortszeit)</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Export CSV ...</source>
        <translation>CSV exportieren ...</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>%1 (simulated)</source>
        <translation>%1 (simuliert)</translation>
    </message>
    <message>
        <source>Journal: %1</source>
        <translation>Journal: %1</translation>
    </message>
    <message>
        <source>Last 24 hours</source>
        <translation>Letzte 24 Stunden</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Journal off or repaired: %1</source>
        <translation>Journal aus oder repariert: %1</translation>
    </message>
    <message>
        <source>The journal is off.</source>
        <translation>Das Journal ist aus.</translation>
    </message>
    <message>
        <source>Cannot read the journal: %1</source>
        <translation>Journal nicht lesbar: %1</translation>
    </message>
    <message>
        <source>1 start</source>
        <translation>1 Start</translation>
    </message>
    <message>
        <source>%1 starts</source>
        <translation>%1 Starts</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>%1 nicht schreibbar</translation>
    </message>
    <message>
        <source>Exported %1 to %2 (times in UTC)</source>
        <translation>%1 nach %2 exportiert (Zeiten in UTC)</translation>
    </message>
    <message>
        <source>Print ...</source>
        <translation>Drucken ...</translation>
    </message>
    <message>
        <source>Export PDF ...</source>
        <translation>PDF exportieren ...</translation>
    </message>
    <message>
        <source>Cannot print on %1</source>
        <translation>Drucken auf %1 nicht möglich</translation>
    </message>
    <message>
        <source>Printed %1</source>
        <translation>%1 gedruckt</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>PDF exportieren</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 nicht schreibbar: %2</translation>
    </message>
    <message>
        <source>Exported %1 to %2</source>
        <translation>%1 nach %2 exportiert</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Quelle:</translation>
    </message>
    <message>
        <source>This PC&apos;s journal</source>
        <translation>Journal dieses PCs</translation>
    </message>
    <message>
        <source>Race database</source>
        <translation>Renndatenbank</translation>
    </message>
    <message>
        <source>Race database: connecting ...</source>
        <translation>Renndatenbank: verbinde ...</translation>
    </message>
    <message>
        <source>Race database: %1</source>
        <translation>Renndatenbank: %1</translation>
    </message>
    <message>
        <source>Race database: %1 (%2)</source>
        <translation>Renndatenbank: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>frmTime</name>
    <message>
        <source>Time Zone (GMT correction)</source>
        <translation>Zeitzone (GMT-Korrektur)</translation>
    </message>
    <message>
        <source>Clock is Tesk  (GPS controlled)</source>
        <translation>Uhr ist Tesk  (GPS-gesteuert)</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Bild der Startuhr</translation>
    </message>
    <message>
        <source>GMT correction for GPS use</source>
        <translation>GMT-Korrektur für GPS</translation>
    </message>
    <message>
        <source>+2</source>
        <translation>+2</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>One hour less</source>
        <translation>Eine Stunde weniger</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>One hour more</source>
        <translation>Eine Stunde mehr</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>frmTimeStarts</name>
    <message>
        <source>Time between starts</source>
        <translation>Zeit zwischen Starts</translation>
    </message>
    <message>
        <source>Clock dial with the time between two starts</source>
        <translation>Zifferblatt mit der Zeit zwischen zwei Starts</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>minutes up</source>
        <translation>Minuten hoch</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>minutes down</source>
        <translation>Minuten runter</translation>
    </message>
    <message>
        <source>00</source>
        <translation>00</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
    <message>
        <source>seconds up</source>
        <translation>Sekunden hoch</translation>
    </message>
    <message>
        <source>seconds down</source>
        <translation>Sekunden runter</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>off, as %1; --journal PATH keeps one elsewhere</source>
        <translation>aus, da %1; --journal PATH führt es anderswo</translation>
    </message>
</context>
</TS>
