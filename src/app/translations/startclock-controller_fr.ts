<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ClockOffsetLabel</name>
    <message>
        <source>Clock − PC: %1 s (from 1 start)</source>
        <translation>Horloge − PC : %1 s (sur 1 départ)</translation>
    </message>
    <message>
        <source>Clock − PC: %1 s (from %2 starts)</source>
        <translation>Horloge − PC : %1 s (sur %2 départs)</translation>
    </message>
    <message>
        <source> — the clock&apos;s time moved by %1 s</source>
        <translation> — l&apos;heure de l&apos;horloge a sauté de %1 s</translation>
    </message>
    <message>
        <source> — the clock&apos;s date rolled where the PC&apos;s did not</source>
        <translation> — la date de l&apos;horloge a changé, pas celle du PC</translation>
    </message>
</context>
<context>
    <name>MenuSummary</name>
    <message>
        <source>Time Between Starts : %1:%2</source>
        <translation>Temps entre départs : %1:%2</translation>
    </message>
    <message>
        <source>Disk Green : %1</source>
        <translation>Disque vert : %1</translation>
    </message>
    <message>
        <source>Disk Red : %1</source>
        <translation>Disque rouge : %1</translation>
    </message>
    <message>
        <source>Disk Yellow : %1</source>
        <translation>Disque jaune : %1</translation>
    </message>
    <message>
        <source>Time to CountDown : %1</source>
        <translation>Durée du décompte : %1</translation>
    </message>
    <message>
        <source>Single Beep : %1</source>
        <translation>Bip unique : %1</translation>
    </message>
    <message>
        <source>Continuous Beep : %1</source>
        <translation>Bip continu : %1</translation>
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
        <translation>&gt;ERR: OCCUPÉ&lt;</translation>
    </message>
    <message>
        <source>&gt;ERR: NOT EXIST&lt;</source>
        <translation>&gt;ERR: ABSENT&lt;</translation>
    </message>
    <message>
        <source>&gt;ERR: NO ACCESS&lt;</source>
        <translation>&gt;ACCÈS REFUSÉ&lt;</translation>
    </message>
    <message>
        <source>&gt; ERROR: %1 &lt;</source>
        <translation>&gt; ERREUR : %1 &lt;</translation>
    </message>
    <message>
        <source>a folder, not a serial device</source>
        <translation>un dossier, pas un périphérique série</translation>
    </message>
    <message>
        <source>a file, not a serial device</source>
        <translation>un fichier, pas un périphérique série</translation>
    </message>
    <message>
        <source>not a serial device</source>
        <translation>pas un périphérique série</translation>
    </message>
</context>
<context>
    <name>RaceDbForwarderWorker</name>
    <message>
        <source>connected</source>
        <translation>connecté</translation>
    </message>
    <message>
        <source>1 start waiting</source>
        <translation>1 départ en attente</translation>
    </message>
    <message>
        <source>%1 starts waiting</source>
        <translation>%1 départs en attente</translation>
    </message>
    <message>
        <source>offline since %1</source>
        <translation>hors ligne depuis %1</translation>
    </message>
</context>
<context>
    <name>RaceDbStartsWorker</name>
    <message>
        <source>connected</source>
        <translation>connecté</translation>
    </message>
    <message>
        <source>offline since %1</source>
        <translation>hors ligne depuis %1</translation>
    </message>
</context>
<context>
    <name>StartListDocument</name>
    <message>
        <source>Start times: %1</source>
        <translation>Heures de départ : %1</translation>
    </message>
    <message>
        <source>Station: %1</source>
        <translation>Poste : %1</translation>
    </message>
    <message>
        <source>Clock: %1</source>
        <translation>Horloge : %1</translation>
    </message>
    <message>
        <source>1 start</source>
        <translation>1 départ</translation>
    </message>
    <message>
        <source>%1 starts</source>
        <translation>%1 départs</translation>
    </message>
    <message>
        <source>No starts in this view.</source>
        <translation>Aucun départ dans cette vue.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Page %1 sur %2</translation>
    </message>
    <message>
        <source>cannot paint the pages</source>
        <translation>impossible de dessiner les pages</translation>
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
        <translation> &gt;&gt; SANS RÉPONSE &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; PORT LOST &lt;&lt;</source>
        <translation> &gt;&gt; PORT PERDU &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; WRITE FAILED &lt;&lt;</source>
        <translation> &gt;&gt; ÉCHEC ÉCRITURE &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; RECONNECTED &lt;&lt;</source>
        <translation> &gt;&gt; RECONNECTÉ &lt;&lt;</translation>
    </message>
    <message>
        <source> &gt;&gt; SEND AGAIN &lt;&lt;</source>
        <translation> &gt;&gt; À RENVOYER &lt;&lt;</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About Varo Controller</source>
        <translation>À propos de Varo Controller</translation>
    </message>
    <message>
        <source>Brand logo</source>
        <translation>Logo de la marque</translation>
    </message>
    <message>
        <source>Logo banner</source>
        <translation>Bannière du logo</translation>
    </message>
    <message>
        <source>Picture of the clock</source>
        <translation>Image de l&apos;horloge</translation>
    </message>
    <message>
        <source>Lumo controller</source>
        <translation>Lumo controller</translation>
    </message>
    <message>
        <source>Time precision selection only available from clock version 3.0G and following.</source>
        <translation>Choix de la précision disponible à partir de l&apos;horloge version 3.0G.</translation>
    </message>
    <message>
        <source>V-</source>
        <translation>V-</translation>
    </message>
    <message>
        <source>Contact notice</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Comments and ideas are welcome - please write to lumo-info@example.org</source>
        <translation>Remarques et idées bienvenues - écrivez à lumo-info@example.org</translation>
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
        <translation>Régler le signal sonore</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Image de l&apos;horloge de départ</translation>
    </message>
    <message>
        <source>Disk light and countdown display, blacked out</source>
        <translation>Feu du disque et affichage du décompte, éteints</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Régler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Loudspeaker</source>
        <translation>Haut-parleur</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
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
        <translation>Régler le décompte</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Image de l&apos;horloge de départ</translation>
    </message>
    <message>
        <source>Countdown tens digit</source>
        <translation>Chiffre des dizaines du décompte</translation>
    </message>
    <message>
        <source>Countdown units digit</source>
        <translation>Chiffre des unités du décompte</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Régler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Tens up</source>
        <translation>Dizaines plus</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Tens down</source>
        <translation>Dizaines moins</translation>
    </message>
    <message>
        <source>Units up</source>
        <translation>Unités plus</translation>
    </message>
    <message>
        <source>Units down</source>
        <translation>Unités moins</translation>
    </message>
</context>
<context>
    <name>frmDisk</name>
    <message>
        <source>Select time for Disk</source>
        <translation>Choisir le temps du disque</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Image de l&apos;horloge de départ</translation>
    </message>
    <message>
        <source>Disk light in the colour being set</source>
        <translation>Feu du disque dans la couleur réglée</translation>
    </message>
    <message>
        <source>Countdown display, blacked out</source>
        <translation>Affichage du décompte, éteint</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Régler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Time before the red color comes again after an ideal start.</source>
        <translation>Temps avant le retour du rouge après un départ idéal.</translation>
    </message>
    <message>
        <source>Time when comes the yellow color before the ideal start. When setted to &apos;0&apos;, the yellow is not used.</source>
        <translation>Moment où le jaune s&apos;allume avant le départ idéal. Réglé à &apos;0&apos;, le jaune n&apos;est pas utilisé.</translation>
    </message>
    <message>
        <source>Time when comes the green color before the ideal start.</source>
        <translation>Moment où le vert s&apos;allume avant le départ idéal.</translation>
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
        <translation>Réception :</translation>
    </message>
    <message>
        <source>clear</source>
        <translation>effacer</translation>
    </message>
    <message>
        <source>Command Status : </source>
        <translation>État commande : </translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Image de l&apos;horloge de départ</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Port série</translation>
    </message>
    <message>
        <source>Racing Mode</source>
        <translation>Mode course</translation>
    </message>
    <message>
        <source>Delta Start</source>
        <translation>Intervalle</translation>
    </message>
    <message>
        <source>Color Disk</source>
        <translation>Disque</translation>
    </message>
    <message>
        <source>Count Down</source>
        <translation>Décompte</translation>
    </message>
    <message>
        <source>Acoustic Signal</source>
        <translation>Signal sonore</translation>
    </message>
    <message>
        <source>Get Starts</source>
        <translation>Départs</translation>
    </message>
    <message>
        <source>Time Measure</source>
        <translation>Mesure du temps</translation>
    </message>
    <message>
        <source>GPS Time</source>
        <translation>Heure GPS</translation>
    </message>
    <message>
        <source>Get parameters from Clock</source>
        <translation>Lire les paramètres de l&apos;horloge</translation>
    </message>
    <message>
        <source>Send parameters to Clock</source>
        <translation>Envoyer les paramètres à l&apos;horloge</translation>
    </message>
    <message>
        <source>About Lumo controller ...</source>
        <translation>À propos de Lumo controller ...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Connected ...</source>
        <translation>Connexion ...</translation>
    </message>
    <message>
        <source>Port setup ...</source>
        <translation>Configuration des ports ...</translation>
    </message>
    <message>
        <source>&amp;Race is Running</source>
        <translation>&amp;Course en cours</translation>
    </message>
    <message>
        <source>&amp;Time between starts ...</source>
        <translation>&amp;Temps entre départs ...</translation>
    </message>
    <message>
        <source>Disk &amp;Red ...</source>
        <translation>Disque &amp;rouge ...</translation>
    </message>
    <message>
        <source>Disk &amp;Green ...</source>
        <translation>Disque &amp;vert ...</translation>
    </message>
    <message>
        <source>Disk &amp;Yellow ...</source>
        <translation>Disque &amp;jaune ...</translation>
    </message>
    <message>
        <source>Time to &amp;Count Down ...</source>
        <translation>Durée du &amp;décompte ...</translation>
    </message>
    <message>
        <source>Continuous Beep ...</source>
        <translation>Bip continu ...</translation>
    </message>
    <message>
        <source>Single Beep ...</source>
        <translation>Bip unique ...</translation>
    </message>
    <message>
        <source>Get Start Times</source>
        <translation>Lire les heures de départ</translation>
    </message>
    <message>
        <source>Start times list ...</source>
        <translation>Liste des départs ...</translation>
    </message>
    <message>
        <source>Measure Precision</source>
        <translation>Précision de mesure</translation>
    </message>
    <message>
        <source>GPS correction</source>
        <translation>Correction GPS</translation>
    </message>
    <message>
        <source>Lumo - controller (simulated clock)</source>
        <translation>Lumo - controller (horloge simulée)</translation>
    </message>
    <message>
        <source>The port is back after a loss that cut &quot;Send parameters to Clock&quot; short: the clock holds only part of the values.</source>
        <translation>Le port est revenu après une coupure qui a interrompu « Envoyer les paramètres à l&apos;horloge » : l&apos;horloge n&apos;a reçu qu&apos;une partie des valeurs.</translation>
    </message>
    <message>
        <source>Race journal</source>
        <translation>Journal de course</translation>
    </message>
    <message>
        <source>The race journal: %1.
The controller works on; the start times list tells the state.</source>
        <translation>Le journal de course : %1.
Le programme continue ; la liste des départs en donne l&apos;état.</translation>
    </message>
    <message>
        <source>The race journal: %1.</source>
        <translation>Le journal de course : %1.</translation>
    </message>
    <message>
        <source>SETTED</source>
        <translation>RÉGLÉ</translation>
    </message>
    <message>
        <source>Set Continuous Acoustic signal</source>
        <translation>Régler le bip continu</translation>
    </message>
    <message>
        <source>Set Single Acoustic signal</source>
        <translation>Régler le bip unique</translation>
    </message>
    <message>
        <source>Race database ...</source>
        <translation>Base de la course ...</translation>
    </message>
    <message>
        <source>A password does not go into the URI, nor into the settings: give it through ~/.pgpass, PGPASSFILE, PGPASSWORD or a service file.</source>
        <translation>Un mot de passe ne va ni dans l&apos;URI ni dans les réglages : donnez-le par ~/.pgpass, PGPASSFILE, PGPASSWORD ou un fichier de service.</translation>
    </message>
    <message>
        <source>The station is a database user&apos;s name: lower-case letters, digits and _, at most 63.</source>
        <translation>La station est le nom d&apos;un utilisateur de la base : minuscules, chiffres et _, 63 au plus.</translation>
    </message>
    <message>
        <source>not set</source>
        <translation>non réglée</translation>
    </message>
    <message>
        <source>nothing is sent without the journal</source>
        <translation>rien n&apos;est envoyé sans le journal</translation>
    </message>
    <message>
        <source>connecting ...</source>
        <translation>connexion ...</translation>
    </message>
</context>
<context>
    <name>frmPortSetup</name>
    <message>
        <source>Port setup</source>
        <translation>Configuration des ports</translation>
    </message>
    <message>
        <source>Serial devices present</source>
        <translation>Périphériques série présents</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Périphérique</translation>
    </message>
    <message>
        <source>Stable name</source>
        <translation>Nom stable</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>Fabricant</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Numéro de série</translation>
    </message>
    <message>
        <source>USB id</source>
        <translation>ID USB</translation>
    </message>
    <message>
        <source>Each Com opens</source>
        <translation>Chaque Com ouvre</translation>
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
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Other device ...</source>
        <translation>Autre périphérique ...</translation>
    </message>
    <message>
        <source>Default (%1)</source>
        <translation>Par défaut (%1)</translation>
    </message>
    <message>
        <source>%1 (not present)</source>
        <translation>%1 (absent)</translation>
    </message>
    <message>
        <source>Other device</source>
        <translation>Autre périphérique</translation>
    </message>
    <message>
        <source>The device Com%1 opens (a path, such as /dev/rfcomm0):</source>
        <translation>Le périphérique que Com%1 ouvre (un chemin, tel que /dev/rfcomm0) :</translation>
    </message>
</context>
<context>
    <name>frmPrecision</name>
    <message>
        <source>Time measure precision</source>
        <translation>Précision de mesure</translation>
    </message>
    <message>
        <source>1/100 sec.</source>
        <translation>1/100 sec.</translation>
    </message>
    <message>
        <source>Net Time</source>
        <translation>Temps net</translation>
    </message>
    <message>
        <source>Real Time</source>
        <translation>Temps réel</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Coarser precision</source>
        <translation>Précision plus grossière</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Finer precision</source>
        <translation>Précision plus fine</translation>
    </message>
    <message>
        <source>Sample Printer Paper</source>
        <translation>Exemple d&apos;impression</translation>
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
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>frmRaceDb</name>
    <message>
        <source>Race database</source>
        <translation>Base de la course</translation>
    </message>
    <message>
        <source>&amp;URI:</source>
        <translation>&amp;URI :</translation>
    </message>
    <message>
        <source>Empty: no race database. A password goes into ~/.pgpass, PGPASSFILE, PGPASSWORD or a service file, never here.</source>
        <translation>Vide : pas de base de la course. Un mot de passe va dans ~/.pgpass, PGPASSFILE, PGPASSWORD ou un fichier de service, jamais ici.</translation>
    </message>
    <message>
        <source>&amp;Station:</source>
        <translation>&amp;Station :</translation>
    </message>
    <message>
        <source>the database user</source>
        <translation>l&apos;utilisateur de la base</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>État :</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>frmSerialPort</name>
    <message>
        <source>Serial Port selection</source>
        <translation>Sélection du port série</translation>
    </message>
    <message>
        <source>Serial Port Choice</source>
        <translation>Port série</translation>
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
        <translation>État du port</translation>
    </message>
    <message>
        <source>Picture of a 9-pin serial connector</source>
        <translation>Image d&apos;un connecteur série à 9 broches</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>CONNECTER</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>DÉCONNECTER</translation>
    </message>
    <message>
        <source>Opens %1</source>
        <translation>Ouvre %1</translation>
    </message>
    <message>
        <source>In use by %1</source>
        <translation>Utilisé par %1</translation>
    </message>
    <message>
        <source>Opens the simulated clock (%1)</source>
        <translation>Ouvre l&apos;horloge simulée (%1)</translation>
    </message>
</context>
<context>
    <name>frmStartList</name>
    <message>
        <source>Start times list</source>
        <translation>Liste des heures de départ</translation>
    </message>
    <message>
        <source>Day:</source>
        <translation>Jour :</translation>
    </message>
    <message>
        <source>Show rehearsal starts</source>
        <translation>Afficher les départs de répétition</translation>
    </message>
    <message>
        <source>Starts from a simulated clock</source>
        <translation>Départs d&apos;une horloge simulée</translation>
    </message>
    <message>
        <source>Start number</source>
        <translation>N° de départ</translation>
    </message>
    <message>
        <source>Clock time</source>
        <translation>Heure horloge</translation>
    </message>
    <message>
        <source>Ideal time</source>
        <translation>Heure idéale</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Écart</translation>
    </message>
    <message>
        <source>Received at (local time)</source>
        <translation>Reçu à (heure locale)</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Export CSV ...</source>
        <translation>Exporter CSV ...</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnue</translation>
    </message>
    <message>
        <source>%1 (simulated)</source>
        <translation>%1 (simulée)</translation>
    </message>
    <message>
        <source>Journal: %1</source>
        <translation>Journal : %1</translation>
    </message>
    <message>
        <source>Last 24 hours</source>
        <translation>Dernières 24 heures</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>Journal off or repaired: %1</source>
        <translation>Journal désactivé ou réparé : %1</translation>
    </message>
    <message>
        <source>The journal is off.</source>
        <translation>Le journal est désactivé.</translation>
    </message>
    <message>
        <source>Cannot read the journal: %1</source>
        <translation>Lecture du journal impossible : %1</translation>
    </message>
    <message>
        <source>1 start</source>
        <translation>1 départ</translation>
    </message>
    <message>
        <source>%1 starts</source>
        <translation>%1 départs</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Exporter CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>Écriture impossible : %1</translation>
    </message>
    <message>
        <source>Exported %1 to %2 (times in UTC)</source>
        <translation>%1 exportés vers %2 (heures en UTC)</translation>
    </message>
    <message>
        <source>Print ...</source>
        <translation>Imprimer ...</translation>
    </message>
    <message>
        <source>Export PDF ...</source>
        <translation>Exporter en PDF ...</translation>
    </message>
    <message>
        <source>Cannot print on %1</source>
        <translation>Impossible d&apos;imprimer sur %1</translation>
    </message>
    <message>
        <source>Printed %1</source>
        <translation>%1 imprimés</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Exporter en PDF</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>Fichiers PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Impossible d&apos;écrire %1 : %2</translation>
    </message>
    <message>
        <source>Exported %1 to %2</source>
        <translation>%1 exportés vers %2</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Source :</translation>
    </message>
    <message>
        <source>This PC&apos;s journal</source>
        <translation>Journal de ce PC</translation>
    </message>
    <message>
        <source>Race database</source>
        <translation>Base de la course</translation>
    </message>
    <message>
        <source>Race database: connecting ...</source>
        <translation>Base de la course : connexion ...</translation>
    </message>
    <message>
        <source>Race database: %1</source>
        <translation>Base de la course : %1</translation>
    </message>
    <message>
        <source>Race database: %1 (%2)</source>
        <translation>Base de la course : %1 (%2)</translation>
    </message>
</context>
<context>
    <name>frmTime</name>
    <message>
        <source>Time Zone (GMT correction)</source>
        <translation>Fuseau horaire (correction GMT)</translation>
    </message>
    <message>
        <source>Clock is Tesk  (GPS controlled)</source>
        <translation>L&apos;horloge est Tesk  (GPS)</translation>
    </message>
    <message>
        <source>Picture of the start clock</source>
        <translation>Image de l&apos;horloge de départ</translation>
    </message>
    <message>
        <source>GMT correction for GPS use</source>
        <translation>Correction GMT pour le GPS</translation>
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
        <translation>Une heure de moins</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>One hour more</source>
        <translation>Une heure de plus</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Temps entre départs</translation>
    </message>
    <message>
        <source>Clock dial with the time between two starts</source>
        <translation>Cadran avec le temps entre deux départs</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>minutes up</source>
        <translation>minutes plus</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>minutes down</source>
        <translation>minutes moins</translation>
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
        <translation>secondes plus</translation>
    </message>
    <message>
        <source>seconds down</source>
        <translation>secondes moins</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Régler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>off, as %1; --journal PATH keeps one elsewhere</source>
        <translation>désactivé, car %1 ; --journal PATH en tient un ailleurs</translation>
    </message>
</context>
</TS>
