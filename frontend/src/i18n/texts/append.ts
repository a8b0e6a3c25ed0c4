import type { NamespaceTexts } from '../languages';

export default {
  EN: {
    empty: 'Module "{name}" has no cues',
    success: 'Module "{name}": {count} cues appended',
    error: 'Append failed',
  },
  DE: {
    empty: 'Modul "{name}" enthält keine Cues',
    success: 'Modul "{name}": {count} Cues angehängt',
    error: 'Anhängen fehlgeschlagen',
  },
  ES: {
    empty: 'El módulo "{name}" no tiene cues',
    success: 'Módulo "{name}": {count} cues anexados',
    error: 'Error al anexar',
  },
  PT: {
    empty: 'O módulo "{name}" não tem cues',
    success: 'Módulo "{name}": {count} cues anexados',
    error: 'Falha ao anexar',
  },
  FR: {
    empty: 'Le module "{name}" ne contient aucun cue',
    success: 'Module "{name}" : {count} cues ajoutés',
    error: 'Échec de l’ajout',
  },
  IT: {
    empty: 'Il modulo "{name}" non contiene cue',
    success: 'Modulo "{name}": {count} cue accodati',
    error: 'Accodamento non riuscito',
  },
  NL: {
    empty: 'Module "{name}" bevat geen cues',
    success: 'Module "{name}": {count} cues toegevoegd',
    error: 'Toevoegen mislukt',
  },
  FI: {
    empty: 'Moduulissa "{name}" ei ole cueita',
    success: 'Moduuli "{name}": {count} cueta liitetty',
    error: 'Liittäminen epäonnistui',
  },
  SV: {
    empty: 'Modulen "{name}" har inga cues',
    success: 'Modulen "{name}": {count} cues tillagda',
    error: 'Det gick inte att lägga till',
  },
  DK: {
    empty: 'Modulet "{name}" har ingen cues',
    success: 'Modulet "{name}": {count} cues tilføjet',
    error: 'Tilføjelse mislykkedes',
  },
  CZ: {
    empty: 'Modul "{name}" neobsahuje žádné cue',
    success: 'Modul "{name}": připojeno cue: {count}',
    error: 'Připojení se nezdařilo',
  },
  SK: {
    empty: 'Modul "{name}" neobsahuje žiadne cue',
    success: 'Modul "{name}": pripojené cue: {count}',
    error: 'Pripojenie zlyhalo',
  },
  HR: {
    empty: 'Modul "{name}" nema cueova',
    success: 'Modul "{name}": dodano cueova: {count}',
    error: 'Dodavanje nije uspjelo',
  },
  HU: {
    empty: 'A(z) "{name}" modul nem tartalmaz cue-t',
    success: '"{name}" modul: {count} cue hozzáfűzve',
    error: 'A hozzáfűzés sikertelen',
  },
  RO: {
    empty: 'Modulul "{name}" nu conține cue-uri',
    success: 'Modulul "{name}": {count} cue-uri adăugate',
    error: 'Adăugarea a eșuat',
  },
  EL: {
    empty: 'Η ενότητα "{name}" δεν έχει cues',
    success: 'Ενότητα "{name}": προσαρτήθηκαν {count} cues',
    error: 'Η προσάρτηση απέτυχε',
  },
  KO: {
    empty: '모듈 "{name}"에 큐가 없습니다',
    success: '모듈 "{name}": 큐 {count}개 추가됨',
    error: '추가하지 못했습니다',
  },
  JA: {
    empty: 'モジュール「{name}」にキューがありません',
    success: 'モジュール「{name}」: キューを {count} 件追加しました',
    error: '追加に失敗しました',
  },
  ZH: {
    empty: '模块“{name}”中没有 Cue',
    success: '模块“{name}”:已追加 {count} 个 Cue',
    error: '追加失败',
  },
  PL: {
    empty: 'Moduł "{name}" nie zawiera cue',
    success: 'Moduł "{name}": dołączono cue: {count}',
    error: 'Dołączanie nie powiodło się',
  },
} satisfies NamespaceTexts;
