import type { NamespaceTexts } from '../languages';

export default {
  EN: {
    invalidFileName: 'Invalid filename (forbidden characters: < > : " / \\ | ? *)',
    unknown: 'Unknown error',
  },
  DE: {
    invalidFileName: 'Ungültiger Dateiname (verbotene Zeichen: < > : " / \\ | ? *)',
    unknown: 'Unbekannter Fehler',
  },
  ES: {
    invalidFileName: 'Nombre de archivo no válido (caracteres prohibidos: < > : " / \\ | ? *)',
    unknown: 'Error desconocido',
  },
  PT: {
    invalidFileName: 'Nome de ficheiro inválido (caracteres proibidos: < > : " / \\ | ? *)',
    unknown: 'Erro desconhecido',
  },
  FR: {
    invalidFileName: 'Nom de fichier non valide (caractères interdits : < > : " / \\ | ? *)',
    unknown: 'Erreur inconnue',
  },
  IT: {
    invalidFileName: 'Nome file non valido (caratteri non consentiti: < > : " / \\ | ? *)',
    unknown: 'Errore sconosciuto',
  },
  NL: {
    invalidFileName: 'Ongeldige bestandsnaam (verboden tekens: < > : " / \\ | ? *)',
    unknown: 'Onbekende fout',
  },
  FI: {
    invalidFileName: 'Virheellinen tiedostonimi (kielletyt merkit: < > : " / \\ | ? *)',
    unknown: 'Tuntematon virhe',
  },
  SV: {
    invalidFileName: 'Ogiltigt filnamn (otillåtna tecken: < > : " / \\ | ? *)',
    unknown: 'Okänt fel',
  },
  DK: {
    invalidFileName: 'Ugyldigt filnavn (forbudte tegn: < > : " / \\ | ? *)',
    unknown: 'Ukendt fejl',
  },
  CZ: {
    invalidFileName: 'Neplatný název souboru (zakázané znaky: < > : " / \\ | ? *)',
    unknown: 'Neznámá chyba',
  },
  SK: {
    invalidFileName: 'Neplatný názov súboru (zakázané znaky: < > : " / \\ | ? *)',
    unknown: 'Neznáma chyba',
  },
  HR: {
    invalidFileName: 'Neispravan naziv datoteke (zabranjeni znakovi: < > : " / \\ | ? *)',
    unknown: 'Nepoznata pogreška',
  },
  HU: {
    invalidFileName: 'Érvénytelen fájlnév (tiltott karakterek: < > : " / \\ | ? *)',
    unknown: 'Ismeretlen hiba',
  },
  RO: {
    invalidFileName: 'Nume de fișier nevalid (caractere interzise: < > : " / \\ | ? *)',
    unknown: 'Eroare necunoscută',
  },
  EL: {
    invalidFileName: 'Μη έγκυρο όνομα αρχείου (μη επιτρεπτοί χαρακτήρες: < > : " / \\ | ? *)',
    unknown: 'Άγνωστο σφάλμα',
  },
  KO: {
    invalidFileName: '잘못된 파일 이름 (사용할 수 없는 문자: < > : " / \\ | ? *)',
    unknown: '알 수 없는 오류',
  },
  JA: {
    invalidFileName: '無効なファイル名 (使用できない文字: < > : " / \\ | ? *)',
    unknown: '不明なエラー',
  },
  ZH: {
    invalidFileName: '文件名无效 (禁止使用的字符: < > : " / \\ | ? *)',
    unknown: '未知错误',
  },
  PL: {
    invalidFileName: 'Nieprawidłowa nazwa pliku (niedozwolone znaki: < > : " / \\ | ? *)',
    unknown: 'Nieznany błąd',
  },
} satisfies NamespaceTexts;
