// Messages: what the program reports by code (the page words them; its log keeps its own), and
// what the spectrum's calibrations report. Each row: id: [today's text, fr, en]; FR or EN first
// when today's text is that column's.
import { FR, EN } from './lang.js';

const ACCESS_DENIED = 'Serial port access denied: add your user to the dialout group (sudo adduser $USER dialout), then log out and back in';

export const MESSAGE_TEXTS = {
  // a port that did not open ("conn" errorCode), as the program words it
  'open.accessDenied': ['ouverture impossible : ' + ACCESS_DENIED,
    'ouverture impossible : accès au port série refusé : ajoutez votre utilisateur au groupe dialout (sudo adduser $USER dialout), puis fermez la session et rouvrez-la',
    'cannot open: serial port access denied: add your user to the dialout group (sudo adduser $USER dialout), then log out and back in'],
  'open.notFound': ['ouverture impossible : Serial port not found', 'ouverture impossible : port série introuvable', 'cannot open: serial port not found'],
  'open.busy': ['ouverture impossible : Serial port busy', 'ouverture impossible : port série occupé', 'cannot open: serial port busy'],
  'open.invalid': ['ouverture impossible : Invalid serial port', 'ouverture impossible : port série non valable', 'cannot open: not a valid serial port'],
  'open.system': [FR, 'ouverture impossible : {detail}', 'cannot open: {detail}'],

  // the end of a detection ("detect" code)
  'detect.found': [FR, 'Poste trouvé sur {port} à {baud} bauds (ID {id})', 'Radio found on {port} at {baud} baud (ID {id})'],
  'detect.notFound': [FR, 'Aucun poste trouvé. Vérifiez le câble et le pilote CP210x.', 'No radio found. Check the cable and the CP210x driver.'],
  'detect.accessDenied': [EN,
    'Accès au port série refusé : ajoutez votre utilisateur au groupe dialout (sudo adduser $USER dialout), puis fermez la session et rouvrez-la',
    ACCESS_DENIED],
  'detect.cancelled': [FR, 'Détection annulée.', 'Detection cancelled.'],

  // station servers and the virtual CAT port ("rigctl", "flrig", "vcat" errorCode)
  'server.portBusy': [FR, 'port {port} occupé', 'port {port} in use'],
  'server.portInvalid': [FR, 'port {port} invalide (1 à 65535)', 'port {port} invalid (1 to 65535)'],
  'vcat.noPort': [FR, 'aucun port choisi', 'no port chosen'],
  'vcat.noThread': [FR, 'pas de fil d\'exécution', 'no thread to run it'],

  // the click alignment (F2) and the scale measurement
  'cal.noSsb': [FR, 'Mesure du calage : passez en LSB ou en USB.', 'Alignment measurement: switch to LSB or USB.'],
  'cal.noSpectrum': [FR, 'Mesure du calage : le spectre ne reçoit rien.', 'Alignment measurement: the spectrum receives nothing.'],
  'cal.noStation': [FR, 'Pas de station BLU sur le VFO : réglez-vous d\'abord à l\'oreille sur une station, puis F2.',
    'No SSB station on the VFO: first tune in by ear on a station, then F2.'],
  'cal.measuredSet': [FR, 'Mesure {n} : la porteuse est à {gap} Hz du bord du signal. Calage du clic réglé sur {edge} Hz.',
    'Measurement {n}: the carrier is {gap} Hz from the edge of the signal. Click alignment set to {edge} Hz.'],
  'cal.measuredMore': [FR, 'Mesure {n} : la porteuse est à {gap} Hz du bord du signal. Encore {more} station(s) pour régler le calage.',
    'Measurement {n}: the carrier is {gap} Hz from the edge of the signal. {more} more station(s) to set the alignment.'],
  'cal.line': [FR, 'Calage du clic BLU : porteuse à {gap} Hz du bord du signal, mesuré sur {n} station(s).',
    'SSB click alignment: carrier {gap} Hz from the edge of the signal, measured on {n} station(s).'],
  'cal.lineDefault': [FR, 'Calage du clic BLU : 250 Hz (valeur par défaut).', 'SSB click alignment: 250 Hz (default value).'],
  'cal.lineList': [FR, 'Calage du clic BLU : 250 Hz (valeur par défaut). {n} mesure(s) : {list} Hz.',
    'SSB click alignment: 250 Hz (default value). {n} measurement(s): {list} Hz.'],
  'cal.ctrCarrier': [FR, 'Scope du poste centré sur la porteuse (SCOPE CTR = CARRIER POINT) : correct.',
    'Radio scope centered on the carrier (SCOPE CTR = CARRIER POINT): correct.'],
  'cal.ctrFilter': [FR, 'Scope du poste centré sur le filtre (SCOPE CTR = FILTER) : décalage d\'environ 1,5 kHz en BLU.',
    'Radio scope centered on the filter (SCOPE CTR = FILTER): about 1.5 kHz off in SSB.'],
  'cal.ctrUnread': [FR, 'Centrage du scope du poste (SCOPE CTR) : pas encore lu.', 'Radio scope centering (SCOPE CTR): not read yet.'],
  'cal.demo': [FR, 'Inutile en mode démo : le poste virtuel est exact.', 'Not needed in demo mode: the virtual radio is exact.'],
  'cal.noLink': [FR, 'Le poste n\'est pas relié.', 'The radio is not connected.'],
  'cal.vfoA': [FR, 'Passez sur le VFO A pour mesurer.', 'Switch to VFO A to measure.'],
  'cal.transmitting': [FR, 'Pas pendant l\'émission.', 'Not while transmitting.'],
  'cal.running': [FR, 'Mesure en cours… le poste se décale d\'un quart de span puis revient.', 'Measuring… the radio shifts by a quarter span, then returns.'],
  'cal.scaleMeasured': [FR, 'Mesuré : {k} % (avant : {before} %).', 'Measured: {k} % (before: {before} %).'],
  'cal.stale': [FR, 'Le scope ne transmet pas.', 'The scope is not sending.'],
  'cal.family': [FR, 'Mettez le scope en fenêtre Centrée.', 'Put the scope in the Centered window.'],
  'cal.timeout': [FR, 'Le poste n\'a pas suivi (pas de balayage à la bonne fréquence).', 'The radio did not follow (no sweep at the right frequency).'],
  'cal.weak': [FR, 'Pas assez de signal stable. Réglez-vous en AM sur une station de radiodiffusion, puis recommencez.',
    'Not enough steady signal. Tune to an AM broadcast station, then try again.'],
  'cal.odd': [FR, 'Mesure incohérente ({pct} %). Recommencez sur une porteuse stable.', 'Inconsistent measurement ({pct} %). Try again on a steady carrier.'],
};
