<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ControlPanel</name>
    <message>
        <source>Tessarix Control Panel</source>
        <translation>Tessarix-Steuerzentrale</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>A&amp;ktualisieren</translation>
    </message>
    <message>
        <source>Ask the print service for its printers again</source>
        <translation>Den Druckdienst erneut nach seinen Druckern fragen</translation>
    </message>
    <message>
        <source>Refresh the printers</source>
        <translation>Drucker aktualisieren</translation>
    </message>
    <message>
        <source>Printers</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>&amp;Jog controls…</source>
        <translation>&amp;Achsen bewegen…</translation>
    </message>
    <message>
        <source>Move the selected printer&apos;s axes</source>
        <translation>Die Achsen des gewählten Druckers bewegen</translation>
    </message>
    <message>
        <source>Make &amp;object…</source>
        <translation>&amp;Objekt erstellen…</translation>
    </message>
    <message>
        <source>Slice a model file for the selected printer</source>
        <translation>Eine Modelldatei für den gewählten Drucker slicen</translation>
    </message>
    <message>
        <source>Make from &amp;GCode…</source>
        <translation>Aus &amp;GCode erstellen…</translation>
    </message>
    <message>
        <source>Make a job from a GCode file for the selected printer</source>
        <translation>Einen Auftrag aus einer GCode-Datei für den gewählten Drucker erstellen</translation>
    </message>
    <message>
        <source>Upload &amp;firmware…</source>
        <translation>&amp;Firmware hochladen…</translation>
    </message>
    <message>
        <source>Install other firmware on the selected printer</source>
        <translation>Andere Firmware auf dem gewählten Drucker installieren</translation>
    </message>
    <message>
        <source>Onboard &amp;preferences…</source>
        <translation>&amp;Geräteeinstellungen…</translation>
    </message>
    <message>
        <source>Edit the values kept in the selected printer&apos;s memory</source>
        <translation>Die im Speicher des gewählten Druckers abgelegten Werte bearbeiten</translation>
    </message>
    <message>
        <source>fetching the printers</source>
        <translation>Drucker werden abgerufen</translation>
    </message>
    <message>
        <source>Could not fetch the printers: %1</source>
        <translation>Die Drucker konnten nicht abgerufen werden: %1</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>Not connected to a print service</source>
        <translation>Mit keinem Druckdienst verbunden</translation>
    </message>
    <message>
        <source>Not connected (last tried %1)</source>
        <translation>Nicht verbunden (zuletzt versucht: %1)</translation>
    </message>
    <message>
        <source>Could not list the printers: %1</source>
        <translation>Die Drucker konnten nicht aufgelistet werden: %1</translation>
    </message>
    <message>
        <source>Connected printers (%1, out of date)</source>
        <translation>Verbundene Drucker (%1, veraltet)</translation>
    </message>
    <message>
        <source>Connected printers (%1)</source>
        <translation>Verbundene Drucker (%1)</translation>
    </message>
    <message>
        <source>Archetypes (%1, out of date)</source>
        <translation>Archetypen (%1, veraltet)</translation>
    </message>
    <message>
        <source>Archetypes (%1)</source>
        <translation>Archetypen (%1)</translation>
    </message>
    <message>
        <source>None connected</source>
        <translation>Keiner verbunden</translation>
    </message>
    <message>
        <source>The printer %1 is gone; refresh the list.</source>
        <translation>Der Drucker %1 ist nicht mehr da; aktualisieren Sie die Liste.</translation>
    </message>
    <message>
        <source>Choose a GCode file</source>
        <translation>GCode-Datei wählen</translation>
    </message>
    <message>
        <source>Choose a model</source>
        <translation>Modell wählen</translation>
    </message>
    <message>
        <source>GCode files (*.gcode *.gco *.g);;All files (*)</source>
        <translation>GCode-Dateien (*.gcode *.gco *.g);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Models (*.stl *.obj *.thing);;All files (*)</source>
        <translation>Modelle (*.stl *.obj *.thing);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>DialogWindow</name>
    <message>
        <source>Re&amp;connect</source>
        <translation>&amp;Neu verbinden</translation>
    </message>
    <message>
        <source>Reconnect to the print service</source>
        <translation>Erneut mit dem Druckdienst verbinden</translation>
    </message>
    <message>
        <source>Try to reach the print service again</source>
        <translation>Erneut versuchen, den Druckdienst zu erreichen</translation>
    </message>
    <message>
        <source>The print service refused: %1</source>
        <translation>Der Druckdienst hat abgelehnt: %1</translation>
    </message>
    <message>
        <source>unknown failure</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>The print service failed for an unknown reason.</source>
        <translation>Der Druckdienst ist aus unbekanntem Grund gescheitert.</translation>
    </message>
    <message>
        <source>Waiting for the print service: %1… %2 s</source>
        <translation>Warten auf den Druckdienst: %1 … %2 s</translation>
    </message>
    <message>
        <source>Not connected to a print service: the address given could not be used.</source>
        <translation>Mit keinem Druckdienst verbunden: Die angegebene Adresse ist nicht verwendbar.</translation>
    </message>
    <message>
        <source>reconnecting</source>
        <translation>Verbindung wird wiederhergestellt</translation>
    </message>
</context>
<context>
    <name>FirmwareDialog</name>
    <message>
        <source>Upload Firmware</source>
        <translation>Firmware hochladen</translation>
    </message>
    <message>
        <source>&amp;Version offered by the service:</source>
        <translation>&amp;Vom Dienst angebotene Version:</translation>
    </message>
    <message>
        <source>Image &amp;file:</source>
        <translation>Image-&amp;Datei:</translation>
    </message>
    <message>
        <source>&amp;Browse…</source>
        <translation>&amp;Durchsuchen…</translation>
    </message>
    <message>
        <source>&amp;Upload</source>
        <translation>&amp;Hochladen</translation>
    </message>
    <message>
        <source>Install a version offered by the service</source>
        <translation>Eine vom Dienst angebotene Version installieren</translation>
    </message>
    <message>
        <source>Install an image file</source>
        <translation>Eine Image-Datei installieren</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>Firmware-Version</translation>
    </message>
    <message>
        <source>Firmware image file</source>
        <translation>Firmware-Image-Datei</translation>
    </message>
    <message>
        <source>firmware.hex</source>
        <translation>firmware.hex</translation>
    </message>
    <message>
        <source>Browse for a firmware image</source>
        <translation>Nach einem Firmware-Image suchen</translation>
    </message>
    <message>
        <source>Upload progress</source>
        <translation>Fortschritt des Hochladens</translation>
    </message>
    <message>
        <source>Upload the firmware</source>
        <translation>Die Firmware hochladen</translation>
    </message>
    <message>
        <source>New firmware</source>
        <translation>Neue Firmware</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>Drucker:</translation>
    </message>
    <message>
        <source>Installed version:</source>
        <translation>Installierte Version:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>No printer selected: choose the connected printer to update.</source>
        <translation>Kein Drucker gewählt: Wählen Sie den verbundenen Drucker, der aktualisiert werden soll.</translation>
    </message>
    <message>
        <source>%1 is an archetype, a printer model: it has no firmware to upload.</source>
        <translation>%1 ist ein Archetyp, ein Druckermodell: Es hat keine Firmware zum Hochladen.</translation>
    </message>
    <message>
        <source>The upload of %1 goes on in the print service; closing this window only stops showing its progress. Close the window?</source>
        <translation>Das Hochladen von %1 läuft im Druckdienst weiter; das Schließen dieses Fensters beendet nur die Anzeige des Fortschritts. Fenster schließen?</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>reading the firmware versions</source>
        <translation>Firmware-Versionen werden gelesen</translation>
    </message>
    <message>
        <source>%1 (installed)</source>
        <translation>%1 (installiert)</translation>
    </message>
    <message>
        <source>An upload of %1 is running.</source>
        <translation>Ein Hochladen von %1 läuft.</translation>
    </message>
    <message>
        <source>Choose a firmware image</source>
        <translation>Firmware-Image wählen</translation>
    </message>
    <message>
        <source>Firmware images (*.hex);;All files (*)</source>
        <translation>Firmware-Images (*.hex);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>firmware %1</source>
        <translation>Firmware %1</translation>
    </message>
    <message>
        <source>Image file not found: %1</source>
        <translation>Image-Datei nicht gefunden: %1</translation>
    </message>
    <message>
        <source>%1 is larger than %2; it is not a firmware image.</source>
        <translation>%1 ist größer als %2; das ist kein Firmware-Image.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the image %1</source>
        <translation>das Image %1</translation>
    </message>
    <message>
        <source>Install %1 on %2?

Keep the printer switched on and connected until the upload has finished.</source>
        <translation>%1 auf %2 installieren?

Lassen Sie den Drucker eingeschaltet und verbunden, bis das Hochladen beendet ist.</translation>
    </message>
    <message>
        <source>Upload cancelled.</source>
        <translation>Hochladen abgebrochen.</translation>
    </message>
    <message>
        <source>starting the upload</source>
        <translation>Hochladen wird gestartet</translation>
    </message>
    <message>
        <source>Uploading %1…</source>
        <translation>%1 wird hochgeladen…</translation>
    </message>
    <message>
        <source>asking how the upload goes</source>
        <translation>Stand des Hochladens wird abgefragt</translation>
    </message>
    <message>
        <source>Firmware %1 is installed.</source>
        <translation>Firmware %1 ist installiert.</translation>
    </message>
    <message>
        <source>The upload ended without installing %1; the printer runs %2.</source>
        <translation>Das Hochladen endete, ohne %1 zu installieren; auf dem Drucker läuft %2.</translation>
    </message>
</context>
<context>
    <name>JogDialog</name>
    <message>
        <source>Jog Controls</source>
        <translation>Achsensteuerung</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Schrittweite</translation>
    </message>
    <message>
        <source>%L1 mm</source>
        <translation>%L1 mm</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>A&amp;bfragen</translation>
    </message>
    <message>
        <source>Update the position</source>
        <translation>Position abfragen</translation>
    </message>
    <message>
        <source>Ask the printer where it is</source>
        <translation>Den Drucker fragen, wo er steht</translation>
    </message>
    <message>
        <source>Move Y forward by the step</source>
        <translation>Y um die Schrittweite nach vorn bewegen</translation>
    </message>
    <message>
        <source>Move Y back by the step</source>
        <translation>Y um die Schrittweite nach hinten bewegen</translation>
    </message>
    <message>
        <source>Move X left by the step</source>
        <translation>X um die Schrittweite nach links bewegen</translation>
    </message>
    <message>
        <source>Move X right by the step</source>
        <translation>X um die Schrittweite nach rechts bewegen</translation>
    </message>
    <message>
        <source>Move Z up by the step</source>
        <translation>Z um die Schrittweite nach oben bewegen</translation>
    </message>
    <message>
        <source>Move Z down by the step</source>
        <translation>Z um die Schrittweite nach unten bewegen</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Referenzfahrt</translation>
    </message>
    <message>
        <source>Move every axis to its home</source>
        <translation>Jede Achse in ihre Referenzposition fahren</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>Drucker:</translation>
    </message>
    <message>
        <source>Step:</source>
        <translation>Schrittweite:</translation>
    </message>
    <message>
        <source>No printer selected: choose a connected printer to move.</source>
        <translation>Kein Drucker gewählt: Wählen Sie einen verbundenen Drucker, der bewegt werden soll.</translation>
    </message>
    <message>
        <source>%1 is an archetype, a printer model: it has no axes to move.</source>
        <translation>%1 ist ein Archetyp, ein Druckermodell: Es hat keine Achsen zum Bewegen.</translation>
    </message>
    <message>
        <source>%1 %L2 mm</source>
        <translation>%1 %L2 mm</translation>
    </message>
    <message>
        <source>%1 —</source>
        <translation>%1 —</translation>
    </message>
    <message>
        <source>homed</source>
        <translation>referenziert</translation>
    </message>
    <message>
        <source>not homed</source>
        <translation>nicht referenziert</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>reading the position</source>
        <translation>Position wird gelesen</translation>
    </message>
    <message>
        <source>moving %1</source>
        <translation>%1 wird bewegt</translation>
    </message>
    <message>
        <source>homing</source>
        <translation>Referenzfahrt läuft</translation>
    </message>
    <message>
        <source>All axes are home.</source>
        <translation>Alle Achsen sind in Referenzposition.</translation>
    </message>
</context>
<context>
    <name>MakeDialog</name>
    <message>
        <source>Make Object</source>
        <translation>Objekt erstellen</translation>
    </message>
    <message>
        <source>Make from GCode</source>
        <translation>Aus GCode erstellen</translation>
    </message>
    <message>
        <source>&amp;Print when made</source>
        <translation>Nach dem Erstellen &amp;drucken</translation>
    </message>
    <message>
        <source>&amp;Make</source>
        <translation>&amp;Erstellen</translation>
    </message>
    <message>
        <source>C&amp;hange…</source>
        <translation>Än&amp;dern…</translation>
    </message>
    <message>
        <source>Change the model file</source>
        <translation>Modelldatei ändern</translation>
    </message>
    <message>
        <source>Change the GCode file</source>
        <translation>GCode-Datei ändern</translation>
    </message>
    <message>
        <source>Job name</source>
        <translation>Auftragsname</translation>
    </message>
    <message>
        <source>Print when made</source>
        <translation>Nach dem Erstellen drucken</translation>
    </message>
    <message>
        <source>Make the job</source>
        <translation>Den Auftrag erstellen</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Modell:</translation>
    </message>
    <message>
        <source>GCode file:</source>
        <translation>GCode-Datei:</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>Drucker:</translation>
    </message>
    <message>
        <source>Job name:</source>
        <translation>Auftragsname:</translation>
    </message>
    <message>
        <source>Extruder</source>
        <translation>Extruder</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Extruder:</source>
        <translation>Extruder:</translation>
    </message>
    <message>
        <source>Slicing profile</source>
        <translation>Slicing-Profil</translation>
    </message>
    <message>
        <source>Profile:</source>
        <translation>Profil:</translation>
    </message>
    <message>
        <source>Some profiles were skipped: %1</source>
        <translation>Einige Profile wurden übersprungen: %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No file given</source>
        <translation>Keine Datei angegeben</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Datei nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Not a file: %1</source>
        <translation>Keine Datei: %1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1   %2</source>
        <translation>%1   %2</translation>
    </message>
    <message>
        <source>Choose a model</source>
        <translation>Modell wählen</translation>
    </message>
    <message>
        <source>Choose a GCode file</source>
        <translation>GCode-Datei wählen</translation>
    </message>
    <message>
        <source>Models (*.stl *.obj *.thing);;All files (*)</source>
        <translation>Modelle (*.stl *.obj *.thing);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>GCode files (*.gcode *.gco *.g);;All files (*)</source>
        <translation>GCode-Dateien (*.gcode *.gco *.g);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>An archetype can only make files</source>
        <translation>Ein Archetyp kann nur Dateien erstellen</translation>
    </message>
    <message>
        <source>No printer selected: choose the printer to make this for.</source>
        <translation>Kein Drucker gewählt: Wählen Sie den Drucker, für den dies erstellt werden soll.</translation>
    </message>
    <message>
        <source>Built-in profile</source>
        <translation>Eingebautes Profil</translation>
    </message>
    <message>
        <source>submitting the job</source>
        <translation>Auftrag wird übermittelt</translation>
    </message>
    <message>
        <source>Job %1 “%2” is printing on %3.</source>
        <translation>Auftrag %1 „%2“ wird auf %3 gedruckt.</translation>
    </message>
    <message>
        <source>Job %1 “%2” was made for %3.</source>
        <translation>Auftrag %1 „%2“ wurde für %3 erstellt.</translation>
    </message>
</context>
<context>
    <name>OnboardDialog</name>
    <message>
        <source>Onboard Preferences</source>
        <translation>Geräteeinstellungen</translation>
    </message>
    <message>
        <source>Values in the printer&apos;s memory</source>
        <translation>Werte im Speicher des Druckers</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>&amp;Write Changes</source>
        <translation>Änderungen &amp;schreiben</translation>
    </message>
    <message>
        <source>Reload the values from the printer</source>
        <translation>Die Werte erneut vom Drucker laden</translation>
    </message>
    <message>
        <source>Write the changed values</source>
        <translation>Die geänderten Werte schreiben</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>Drucker:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Discard the changed values of the printer shown now?</source>
        <translation>Die geänderten Werte des jetzt angezeigten Druckers verwerfen?</translation>
    </message>
    <message>
        <source>No printer selected: choose the connected printer whose values to edit.</source>
        <translation>Kein Drucker gewählt: Wählen Sie den verbundenen Drucker, dessen Werte Sie bearbeiten möchten.</translation>
    </message>
    <message>
        <source>A printer model keeps no values.</source>
        <translation>Ein Druckermodell speichert keine Werte.</translation>
    </message>
    <message>
        <source>%1 is an archetype, a printer model: it has no onboard values to edit.</source>
        <translation>%1 ist ein Archetyp, ein Druckermodell: Es hat keine Gerätewerte zum Bearbeiten.</translation>
    </message>
    <message>
        <source>The changed values are being written to the printer. Closing the window does not stop that, but you will not see whether it succeeded. Close the window?</source>
        <translation>Die geänderten Werte werden gerade in den Drucker geschrieben. Das Schließen des Fensters hält das nicht auf, aber Sie sehen dann nicht, ob es gelungen ist. Fenster schließen?</translation>
    </message>
    <message>
        <source>Not written to the printer: %1. Discard these changes and close the window?</source>
        <translation>Nicht in den Drucker geschrieben: %1. Diese Änderungen verwerfen und das Fenster schließen?</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Discard your changes and read the printer&apos;s values again?</source>
        <translation>Ihre Änderungen verwerfen und die Werte des Druckers erneut lesen?</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>reading the printer&apos;s values</source>
        <translation>Werte des Druckers werden gelesen</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>up to %1 characters</source>
        <translation>bis zu %1 Zeichen</translation>
    </message>
    <message>
        <source>%L1 to %L2</source>
        <translation>%L1 bis %L2</translation>
    </message>
    <message>
        <source>No values read.</source>
        <translation>Keine Werte gelesen.</translation>
    </message>
    <message>
        <source>No printer selected.</source>
        <translation>Kein Drucker gewählt.</translation>
    </message>
    <message>
        <source>%1 must be %2.</source>
        <translation>%1 muss %2 sein.</translation>
    </message>
    <message>
        <source>&amp;Write 1 Change</source>
        <translation>1 Änderung &amp;schreiben</translation>
    </message>
    <message>
        <source>&amp;Write %1 Changes</source>
        <translation>%1 Änderungen &amp;schreiben</translation>
    </message>
    <message>
        <source>%1: %2 → %3</source>
        <translation>%1: %2 → %3</translation>
    </message>
    <message>
        <source>Write these values to the memory of %1?

%2</source>
        <translation>Diese Werte in den Speicher von %1 schreiben?

%2</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>writing the values</source>
        <translation>Werte werden geschrieben</translation>
    </message>
    <message>
        <source>The values were written, but the reply cannot be shown: %1</source>
        <translation>Die Werte wurden geschrieben, aber die Antwort kann nicht angezeigt werden: %1</translation>
    </message>
    <message>
        <source>Wrote %1 to %2.</source>
        <translation>%1 in %2 geschrieben.</translation>
    </message>
    <message>
        <source>1 value</source>
        <translation>1 Wert</translation>
    </message>
    <message>
        <source>%1 values</source>
        <translation>%1 Werte</translation>
    </message>
</context>
<context>
    <name>PrinterChooser</name>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>No printer selected</source>
        <translation>Kein Drucker gewählt</translation>
    </message>
    <message>
        <source>%1 – archetype</source>
        <translation>%1 – Archetyp</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1… (%2 more characters; the whole message is in the log)</source>
        <translation>%1 … (%2 weitere Zeichen; die ganze Meldung steht im Protokoll)</translation>
    </message>
    <message>
        <source>%1 (and %2 more)</source>
        <translation>%1 (und %2 weitere)</translation>
    </message>
    <message>
        <source>The service&apos;s reply holds no list of onboard values.</source>
        <translation>Die Antwort des Dienstes enthält keine Liste von Gerätewerten.</translation>
    </message>
    <message>
        <source>The service sent %1 onboard values; a printer holds at most %2.</source>
        <translation>Der Dienst hat %1 Gerätewerte gesendet; ein Drucker hält höchstens %2.</translation>
    </message>
    <message>
        <source>The service sent an onboard value without a name or type.</source>
        <translation>Der Dienst hat einen Gerätewert ohne Namen oder Typ gesendet.</translation>
    </message>
    <message>
        <source>The service sent no range for &apos;%1&apos;.</source>
        <translation>Der Dienst hat keinen Bereich für „%1“ gesendet.</translation>
    </message>
    <message>
        <source>The service sent &apos;%1&apos; of an unknown type &apos;%2&apos;.</source>
        <translation>Der Dienst hat „%1“ mit dem unbekannten Typ „%2“ gesendet.</translation>
    </message>
    <message>
        <source>The service sent a value of the wrong type for &apos;%1&apos;.</source>
        <translation>Der Dienst hat für „%1“ einen Wert vom falschen Typ gesendet.</translation>
    </message>
    <message>
        <source>at most %1 characters</source>
        <translation>höchstens %1 Zeichen</translation>
    </message>
    <message>
        <source>only printable ASCII characters</source>
        <translation>nur druckbare ASCII-Zeichen</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>true oder false</translation>
    </message>
    <message>
        <source>a whole number</source>
        <translation>eine ganze Zahl</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>eine Zahl</translation>
    </message>
    <message>
        <source>from %L1 to %L2</source>
        <translation>von %L1 bis %L2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>larger than %1</source>
        <translation>größer als %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; must be true or false</source>
        <translation>„%1“ muss true oder false sein</translation>
    </message>
    <message>
        <source>&apos;%1&apos; must be a number</source>
        <translation>„%1“ muss eine Zahl sein</translation>
    </message>
    <message>
        <source>&apos;%1&apos; must be %2 from %3 to %4</source>
        <translation>„%1“ muss %2 von %3 bis %4 sein</translation>
    </message>
    <message>
        <source>not valid JSON: %1</source>
        <translation>kein gültiges JSON: %1</translation>
    </message>
    <message>
        <source>a profile must be a JSON object</source>
        <translation>ein Profil muss ein JSON-Objekt sein</translation>
    </message>
    <message>
        <source>&apos;name&apos; must be a non-empty text</source>
        <translation>„name“ muss ein nicht leerer Text sein</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 mm layers</source>
        <translation>%1-mm-Schichten</translation>
    </message>
    <message>
        <source>%1 % infill</source>
        <translation>%1 % Füllung</translation>
    </message>
    <message>
        <source>1 shell</source>
        <translation>1 Wand</translation>
    </message>
    <message>
        <source>%1 shells</source>
        <translation>%1 Wände</translation>
    </message>
    <message>
        <source>%1 °C</source>
        <translation>%1 °C</translation>
    </message>
    <message>
        <source>raft</source>
        <translation>Raft</translation>
    </message>
    <message>
        <source>supports</source>
        <translation>Stützen</translation>
    </message>
    <message>
        <source>slicer defaults</source>
        <translation>Standardwerte des Slicers</translation>
    </message>
</context>
<context>
    <name>tessarix::dialogs::DialogWindow</name>
    <message>
        <source>The print service could not be reached: %1</source>
        <translation>Der Druckdienst ist nicht erreichbar: %1</translation>
    </message>
</context>
</TS>
