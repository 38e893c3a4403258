<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CameraSelector</name>
    <message>
        <source> (unplugged)</source>
        <translation> (getrennt)</translation>
    </message>
    <message>
        <source>camera reconnected</source>
        <translation>Kamera wieder verbunden</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Control panel for USB PTZ cameras.</source>
        <translation>Bedienfeld für USB-PTZ-Kameras.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos; for more information.
</source>
        <translation>%1: %2
„%1 --help“ zeigt mehr.
</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>No device open!</source>
        <translation>Kein Gerät geöffnet!</translation>
    </message>
    <message>
        <source>camera not responding</source>
        <translation>Kamera antwortet nicht</translation>
    </message>
    <message>
        <source>Camera preview</source>
        <translation>Kameravorschau</translation>
    </message>
    <message>
        <source>The camera&apos;s live picture. Ctrl+Shift+V or the window&apos;s context menu shows and hides it; a click on it does not move the camera.</source>
        <translation>Das Live-Bild der Kamera. Strg+Umschalt+V oder das Kontextmenü des Fensters zeigt und verbirgt es; ein Klick darauf bewegt die Kamera nicht.</translation>
    </message>
</context>
<context>
    <name>PanelKeys</name>
    <message>
        <source>Arrows, keypad 4 6 8 2</source>
        <translation>Pfeiltasten, Ziffernblock 4 6 8 2</translation>
    </message>
    <message>
        <source>pan or tilt at speed 4; Shift 8, Ctrl 1</source>
        <translation>schwenken oder neigen mit Stufe 4; Umschalt 8, Strg 1</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Two arrows, keypad 7 9 1 3</source>
        <translation>Zwei Pfeiltasten, Ziffernblock 7 9 1 3</translation>
    </message>
    <message>
        <source>the diagonal</source>
        <translation>diagonal</translation>
    </message>
    <message>
        <source>Keypad 5</source>
        <translation>Ziffernblock 5</translation>
    </message>
    <message>
        <source>stop pan and tilt</source>
        <translation>Schwenken und Neigen stoppen</translation>
    </message>
    <message>
        <source>+ or =, -</source>
        <translation>+ oder =, -</translation>
    </message>
    <message>
        <source>zoom in, out at speed 4; Shift 7, Ctrl 1</source>
        <translation>hinein-, herauszoomen mit Stufe 4; Umschalt 7, Strg 1</translation>
    </message>
    <message>
        <source>zoom stop</source>
        <translation>Zoom stoppen</translation>
    </message>
    <message>
        <source>], [</source>
        <translation>], [</translation>
    </message>
    <message>
        <source>focus farther, nearer at speed 4; Shift 7, Ctrl 1</source>
        <translation>Fokus ferner, näher mit Stufe 4; Umschalt 7, Strg 1</translation>
    </message>
    <message>
        <source>focus stop</source>
        <translation>Fokus stoppen</translation>
    </message>
    <message>
        <source>0 to 8</source>
        <translation>0 bis 8</translation>
    </message>
    <message>
        <source>recall that preset</source>
        <translation>diese Position abrufen</translation>
    </message>
    <message>
        <source>Ctrl + 0 to 8</source>
        <translation>Strg + 0 bis 8</translation>
    </message>
    <message>
        <source>store that preset</source>
        <translation>diese Position speichern</translation>
    </message>
    <message>
        <source>Alt + 0 to 8</source>
        <translation>Alt + 0 bis 8</translation>
    </message>
    <message>
        <source>clear that preset</source>
        <translation>diese Position löschen</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>home position</source>
        <translation>Grundstellung</translation>
    </message>
    <message>
        <source>F, M</source>
        <translation>F, M</translation>
    </message>
    <message>
        <source>flip, mirror on or off</source>
        <translation>Kippen, Spiegeln ein oder aus</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>focus mode AF / MF</source>
        <translation>Fokusmodus AF / MF</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>stop pan, tilt, zoom and focus; focus back to the panel</source>
        <translation>alles stoppen; Tastaturfokus aufs Bedienfeld</translation>
    </message>
    <message>
        <source>F1 or ?</source>
        <translation>F1 oder ?</translation>
    </message>
    <message>
        <source>this list</source>
        <translation>diese Liste</translation>
    </message>
    <message>
        <source>PTZ Panel keys</source>
        <translation>Tasten von PTZ Panel</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>While held</source>
        <translation>Solange gedrückt</translation>
    </message>
    <message>
        <source>On release</source>
        <translation>Beim Loslassen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+V</source>
        <translation>Strg+Umschalt+V</translation>
    </message>
    <message>
        <source>show or hide the camera preview</source>
        <translation>Kameravorschau zeigen oder verbergen</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>No PTZ camera found (USB product id 8888)</source>
        <translation>Keine PTZ-Kamera gefunden (USB-Produkt-ID 8888)</translation>
    </message>
    <message>
        <source>permission denied: install the udev rule, see README</source>
        <translation>Zugriff verweigert: die udev-Regel installieren, siehe README</translation>
    </message>
    <message>
        <source>camera in use by another program</source>
        <translation>Kamera wird von einem anderen Programm benutzt</translation>
    </message>
    <message>
        <source>camera not supported: libuvc 0.0.6 cannot open cameras that declare UVC 1.5</source>
        <translation>Kamera nicht unterstützt: libuvc 0.0.6 kann keine Kameras öffnen, die UVC 1.5 angeben</translation>
    </message>
    <message>
        <source>camera disconnected</source>
        <translation>Kamera getrennt</translation>
    </message>
</context>
<context>
    <name>VideoOptions</name>
    <message>
        <source>Take no video from the camera: no PipeWire camera, no preview.</source>
        <translation>Kein Video von der Kamera nehmen: keine PipeWire-Kamera, keine Vorschau.</translation>
    </message>
    <message>
        <source>Video sharing is off: %1</source>
        <translation>Videofreigabe ist aus: %1</translation>
    </message>
    <message>
        <source>PipeWire cannot start here</source>
        <translation>PipeWire kann hier nicht starten</translation>
    </message>
    <message>
        <source>PipeWire is not running</source>
        <translation>PipeWire läuft nicht</translation>
    </message>
    <message>
        <source>the video module cannot be loaded</source>
        <translation>das Videomodul lässt sich nicht laden</translation>
    </message>
</context>
<context>
    <name>VideoPreview</name>
    <message>
        <source>Camera preview</source>
        <translation>Kameravorschau</translation>
    </message>
    <message>
        <source>No video</source>
        <translation>Kein Video</translation>
    </message>
</context>
<context>
    <name>ViscaOptions</name>
    <message>
        <source>Serve VISCA over IP: --visca alone on 127.0.0.1, --visca=ADDRESS on another address (0.0.0.0: every interface). VISCA has no authentication.</source>
        <translation>VISCA über IP anbieten: --visca allein auf 127.0.0.1, --visca=ADDRESS auf einer anderen Adresse (0.0.0.0: alle Schnittstellen). VISCA kennt keine Anmeldung.</translation>
    </message>
    <message>
        <source>UDP port for VISCA with Sony&apos;s header (default 52381, 0: off).</source>
        <translation>UDP-Port für VISCA mit Sonys Kopf (Vorgabe 52381, 0: aus).</translation>
    </message>
    <message>
        <source>TCP port for raw VISCA (default 5678, 0: off).</source>
        <translation>TCP-Port für rohes VISCA (Vorgabe 5678, 0: aus).</translation>
    </message>
    <message>
        <source>UDP port for raw VISCA (default 1259, 0: off).</source>
        <translation>UDP-Port für rohes VISCA (Vorgabe 1259, 0: aus).</translation>
    </message>
    <message>
        <source>No window and no display: open the camera and serve VISCA until SIGTERM or SIGINT.</source>
        <translation>Ohne Fenster und ohne Bildschirm: die Kamera öffnen und VISCA anbieten bis SIGTERM oder SIGINT.</translation>
    </message>
    <message>
        <source>With --headless, the camera to open: its number in the list, from 0, or its name (USB product string).</source>
        <translation>Mit --headless die zu öffnende Kamera: ihre Nummer in der Liste, ab 0, oder ihr Name (USB-Produktname).</translation>
    </message>
    <message>
        <source>VISCA open on %1: anyone who can reach it can move the camera</source>
        <translation>VISCA offen auf %1: wer es erreicht, kann die Kamera bewegen</translation>
    </message>
</context>
<context>
    <name>WinLeft</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>WhiteBalance</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Flicker</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>50Hz</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60Hz</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Spiegel</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Kippen</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Ai Push</source>
        <translation>KI Push</translation>
    </message>
    <message>
        <source>Ai Auto</source>
        <translation>KI Auto</translation>
    </message>
    <message>
        <source>10000</source>
        <translation>10000</translation>
    </message>
    <message>
        <source>1000</source>
        <translation>1000</translation>
    </message>
    <message>
        <source>BackLight</source>
        <translation>Gegenlicht</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>AUTO</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Image settings panel</source>
        <translation>Bildeinstellungen</translation>
    </message>
    <message>
        <source>White balance</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>The white balance temperature; off while automatic white balance is on.</source>
        <translation>Die Farbtemperatur des Weißabgleichs; gesperrt, solange der automatische Weißabgleich an ist.</translation>
    </message>
    <message>
        <source>The power-line frequency the camera adjusts its exposure to, against flicker under electric light.</source>
        <translation>Die Netzfrequenz, nach der die Kamera ihre Belichtung richtet, gegen Flimmern unter Kunstlicht.</translation>
    </message>
    <message>
        <source>Mirrors the picture left to right; on while lit. Key: M.</source>
        <translation>Spiegelt das Bild seitenverkehrt; an, solange hervorgehoben. Taste: M.</translation>
    </message>
    <message>
        <source>Turns the picture upside down; on while lit. Key: F.</source>
        <translation>Stellt das Bild auf den Kopf; an, solange hervorgehoben. Taste: F.</translation>
    </message>
    <message>
        <source>Moves the camera to its home position. Key: H.</source>
        <translation>Fährt die Kamera in ihre Grundstellung. Taste: H.</translation>
    </message>
    <message>
        <source>Camera menu</source>
        <translation>Kameramenü</translation>
    </message>
    <message>
        <source>Opens and closes the camera&apos;s own on-screen menu; on while lit. While it is open, the joystick and the arrow keys move through the menu.</source>
        <translation>Öffnet und schließt das Bildschirmmenü der Kamera; an, solange hervorgehoben. Solange es offen ist, bewegen der Joystick und die Pfeiltasten durch das Menü.</translation>
    </message>
    <message>
        <source>Reset image</source>
        <translation>Bild zurücksetzen</translation>
    </message>
    <message>
        <source>Puts every image setting back to the camera&apos;s default.</source>
        <translation>Setzt jede Bildeinstellung auf den Standardwert der Kamera zurück.</translation>
    </message>
    <message>
        <source>AI push</source>
        <translation>KI Push</translation>
    </message>
    <message>
        <source>Switches the camera&apos;s AI tracking off.</source>
        <translation>Schaltet die KI-Verfolgung der Kamera aus.</translation>
    </message>
    <message>
        <source>AI tracking</source>
        <translation>KI-Verfolgung</translation>
    </message>
    <message>
        <source>Switches the camera&apos;s AI tracking on and off; on while lit.</source>
        <translation>Schaltet die KI-Verfolgung der Kamera ein und aus; an, solange hervorgehoben.</translation>
    </message>
    <message>
        <source>Brightness value</source>
        <translation>Wert der Helligkeit</translation>
    </message>
    <message>
        <source>Contrast value</source>
        <translation>Wert des Kontrasts</translation>
    </message>
    <message>
        <source>Hue value</source>
        <translation>Wert des Farbtons</translation>
    </message>
    <message>
        <source>Saturation value</source>
        <translation>Wert der Sättigung</translation>
    </message>
    <message>
        <source>Sharpness value</source>
        <translation>Wert der Schärfe</translation>
    </message>
    <message>
        <source>Gamma value</source>
        <translation>Wert des Gammas</translation>
    </message>
    <message>
        <source>White balance value</source>
        <translation>Wert des Weißabgleichs</translation>
    </message>
    <message>
        <source>Backlight compensation</source>
        <translation>Gegenlichtausgleich</translation>
    </message>
    <message>
        <source>Backlight compensation value</source>
        <translation>Wert des Gegenlichtausgleichs</translation>
    </message>
    <message>
        <source>Automatic white balance</source>
        <translation>Automatischer Weißabgleich</translation>
    </message>
</context>
<context>
    <name>WinRight</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>AF</source>
        <translation>AF</translation>
    </message>
    <message>
        <source>MF</source>
        <translation>MF</translation>
    </message>
    <message>
        <source>Camera control panel</source>
        <translation>Kamerasteuerung</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Quits PTZ Panel.</source>
        <translation>Beendet PTZ Panel.</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Im Vordergrund</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Hold the handle left of the centre to zoom out, right of it to zoom in; the farther from the centre, the faster. It springs back to the centre, and the zoom stops, when let go. Keys: + or = zooms in, - zooms out.</source>
        <translation>Den Griff links der Mitte halten zoomt heraus, rechts davon hinein; je weiter von der Mitte, desto schneller. Losgelassen springt er in die Mitte zurück, und der Zoom hält an. Tasten: + oder = zoomt hinein, - heraus.</translation>
    </message>
    <message>
        <source>Focus</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>Hold the handle left of the centre to focus nearer, right of it to focus farther; the farther from the centre, the faster. It springs back to the centre, and the focus stops, when let go. Keys: ] focuses farther, [ nearer.</source>
        <translation>Den Griff links der Mitte halten stellt näher scharf, rechts davon ferner; je weiter von der Mitte, desto schneller. Losgelassen springt er in die Mitte zurück, und der Fokus hält an. Tasten: ] stellt ferner scharf, [ näher.</translation>
    </message>
    <message>
        <source>Preset 0</source>
        <translation>Position 0</translation>
    </message>
    <message>
        <source>Moves the camera to preset 0, or stores or clears it while Store preset or Clear preset is on. Key: 0.</source>
        <translation>Fährt die Kamera zu Position 0, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 0.</translation>
    </message>
    <message>
        <source>Preset 1</source>
        <translation>Position 1</translation>
    </message>
    <message>
        <source>Moves the camera to preset 1, or stores or clears it while Store preset or Clear preset is on. Key: 1.</source>
        <translation>Fährt die Kamera zu Position 1, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 1.</translation>
    </message>
    <message>
        <source>Preset 2</source>
        <translation>Position 2</translation>
    </message>
    <message>
        <source>Moves the camera to preset 2, or stores or clears it while Store preset or Clear preset is on. Key: 2.</source>
        <translation>Fährt die Kamera zu Position 2, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 2.</translation>
    </message>
    <message>
        <source>Preset 5</source>
        <translation>Position 5</translation>
    </message>
    <message>
        <source>Moves the camera to preset 5, or stores or clears it while Store preset or Clear preset is on. Key: 5.</source>
        <translation>Fährt die Kamera zu Position 5, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 5.</translation>
    </message>
    <message>
        <source>Preset 4</source>
        <translation>Position 4</translation>
    </message>
    <message>
        <source>Moves the camera to preset 4, or stores or clears it while Store preset or Clear preset is on. Key: 4.</source>
        <translation>Fährt die Kamera zu Position 4, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 4.</translation>
    </message>
    <message>
        <source>Preset 7</source>
        <translation>Position 7</translation>
    </message>
    <message>
        <source>Moves the camera to preset 7, or stores or clears it while Store preset or Clear preset is on. Key: 7.</source>
        <translation>Fährt die Kamera zu Position 7, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 7.</translation>
    </message>
    <message>
        <source>Preset 8</source>
        <translation>Position 8</translation>
    </message>
    <message>
        <source>Moves the camera to preset 8, or stores or clears it while Store preset or Clear preset is on. Key: 8.</source>
        <translation>Fährt die Kamera zu Position 8, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 8.</translation>
    </message>
    <message>
        <source>Preset 6</source>
        <translation>Position 6</translation>
    </message>
    <message>
        <source>Moves the camera to preset 6, or stores or clears it while Store preset or Clear preset is on. Key: 6.</source>
        <translation>Fährt die Kamera zu Position 6, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 6.</translation>
    </message>
    <message>
        <source>Preset 3</source>
        <translation>Position 3</translation>
    </message>
    <message>
        <source>Moves the camera to preset 3, or stores or clears it while Store preset or Clear preset is on. Key: 3.</source>
        <translation>Fährt die Kamera zu Position 3, oder speichert oder löscht sie, solange Position speichern oder Position löschen an ist. Taste: 3.</translation>
    </message>
    <message>
        <source>Image settings</source>
        <translation>Bildeinstellungen</translation>
    </message>
    <message>
        <source>Shows or hides the image settings panel.</source>
        <translation>Zeigt oder verbirgt die Bildeinstellungen.</translation>
    </message>
    <message>
        <source>Pan and tilt</source>
        <translation>Schwenken und Neigen</translation>
    </message>
    <message>
        <source>Press and drag the knob to pan and tilt the camera: the direction of the knob from the centre is the direction of the move, its distance the speed, and letting go stops. The keyboard does the same: the arrow keys or keypad 1 to 9, two arrows together for a diagonal, with Shift for faster and Ctrl for slower; keypad 5 stops.</source>
        <translation>Den Knopf drücken und ziehen, um die Kamera zu schwenken und zu neigen: die Richtung des Knopfs von der Mitte aus ist die Richtung der Bewegung, sein Abstand die Geschwindigkeit, und Loslassen hält an. Die Tastatur tut dasselbe: die Pfeiltasten oder der Ziffernblock 1 bis 9, zwei Pfeiltasten zusammen für die Diagonale, mit Umschalt schneller und mit Strg langsamer; Ziffernblock 5 hält an.</translation>
    </message>
    <message>
        <source>Store preset</source>
        <translation>Position speichern</translation>
    </message>
    <message>
        <source>When on, the next preset button stores the camera&apos;s position as that preset. Ctrl with a digit key stores at once.</source>
        <translation>Wenn an, speichert die nächste Positionstaste die Stellung der Kamera unter dieser Position. Strg mit einer Zifferntaste speichert sofort.</translation>
    </message>
    <message>
        <source>Clear preset</source>
        <translation>Position löschen</translation>
    </message>
    <message>
        <source>When on, the next preset button clears that preset. Alt with a digit key clears at once.</source>
        <translation>Wenn an, löscht die nächste Positionstaste diese Position. Alt mit einer Zifferntaste löscht sofort.</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Chooses the camera to control.</source>
        <translation>Wählt die Kamera, die gesteuert wird.</translation>
    </message>
    <message>
        <source>Focus mode: auto</source>
        <translation>Fokusmodus: automatisch</translation>
    </message>
    <message>
        <source>Switches between auto focus (AF) and manual focus (MF); it shows the mode last chosen. Key: A.</source>
        <translation>Schaltet zwischen Autofokus (AF) und manuellem Fokus (MF) um; zeigt den zuletzt gewählten Modus. Taste: A.</translation>
    </message>
    <message>
        <source>Focus mode: manual</source>
        <translation>Fokusmodus: manuell</translation>
    </message>
</context>
</TS>
