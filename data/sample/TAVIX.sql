-- System database of the sample installation (内装工事の見積).
-- Built into TAVIX.db by the build; UTF-8 text.
PRAGMA encoding = 'UTF-8';
BEGIN;
CREATE TABLE sysclass (id INTEGER PRIMARY KEY, fieldname TEXT, type TEXT, size INTEGER NOT NULL, refarence TEXT, cols INTEGER);
INSERT INTO sysclass VALUES (1, 'DOCUMENT', '文字型', 40, NULL, NULL);
INSERT INTO sysclass VALUES (2, '区分', '文字型', 10, '区分一覧', 1);
INSERT INTO sysclass VALUES (3, 'コード', '文字型', 10, NULL, NULL);
INSERT INTO sysclass VALUES (4, '品名', '文字型', 40, NULL, NULL);
INSERT INTO sysclass VALUES (5, '規格', '文字型', 40, NULL, NULL);
INSERT INTO sysclass VALUES (6, '数量', 'F', 10, NULL, NULL);
INSERT INTO sysclass VALUES (7, '単位', '文字型', 6, 'SELECT 単位 FROM 単位 ORDER BY 順序', 4);
INSERT INTO sysclass VALUES (8, '単価', 'F', 12, NULL, NULL);
INSERT INTO sysclass VALUES (9, '金額', 'F', 14, NULL, NULL);
INSERT INTO sysclass VALUES (10, '備考', '文字型', 40, NULL, NULL);
INSERT INTO sysclass VALUES (11, '工事名', '文字型', 60, NULL, NULL);
INSERT INTO sysclass VALUES (12, '工事場所', '文字型', 60, NULL, NULL);
INSERT INTO sysclass VALUES (13, '工期', '文字型', 30, NULL, NULL);
INSERT INTO sysclass VALUES (14, '見積日', '文字型', 20, NULL, NULL);
INSERT INTO sysclass VALUES (15, '有効期限', '文字型', 20, NULL, NULL);
INSERT INTO sysclass VALUES (16, '支払条件', '文字型', 30, '支払条件', 1);
INSERT INTO sysclass VALUES (17, '税抜金額', 'F', 14, NULL, NULL);
INSERT INTO sysclass VALUES (18, '消費税', 'F', 14, NULL, NULL);

CREATE TABLE SUMARY (SERIAL INTEGER, TITLE TEXT, CHILD TEXT, PARENT TEXT, WIDTH INTEGER);
INSERT INTO SUMARY VALUES (1, '工事価格', '税抜金額', '税抜金額', 14);
INSERT INTO SUMARY VALUES (2, '消費税', '消費税', '消費税', 12);
INSERT INTO SUMARY VALUES (3, '合計金額', '金額', '金額', 14);

CREATE TABLE TREE (SERIAL INTEGER, CLASS TEXT, PROJECT TEXT, TITLE TEXT, LEVEL INTEGER);
INSERT INTO TREE VALUES (1, '[品名] [規格]', '見積', '内訳明細書', 1);
INSERT INTO TREE VALUES (2, '[品名]', '共有', '共有', 1);

CREATE TABLE COL (SEQ INTEGER PRIMARY KEY, SERIAL INTEGER, NAME TEXT, TREE INTEGER, LEVEL INTEGER);
CREATE TABLE COL2 (PARENTSEQ INTEGER, SERIAL INTEGER, CLASS TEXT, TITLE TEXT, WIDTH INTEGER, IMEMODE TEXT);
INSERT INTO COL VALUES (1, 1, '標準', 0, 0);
INSERT INTO COL VALUES (2, 2, 'コード付', 1, 0);
INSERT INTO COL VALUES (3, 3, '総括', 1, 1);
INSERT INTO COL VALUES (4, 4, '共有一覧', 2, 0);
INSERT INTO COL2 VALUES (1, 1, '区分', '区分', 6, '3');
INSERT INTO COL2 VALUES (1, 2, '品名', '品名', 20, '1');
INSERT INTO COL2 VALUES (1, 3, '規格', '規格', 16, '1');
INSERT INTO COL2 VALUES (1, 4, '数量', '数量', 8, '8');
INSERT INTO COL2 VALUES (1, 5, '単位', '単位', 4, '1');
INSERT INTO COL2 VALUES (1, 6, '単価', '単価', 10, '8');
INSERT INTO COL2 VALUES (1, 7, '金額', '金額', 12, '8');
INSERT INTO COL2 VALUES (1, 8, '備考', '備考', 16, '1');
INSERT INTO COL2 VALUES (2, 1, 'コード', 'コード', 8, '8');
INSERT INTO COL2 VALUES (2, 2, '品名', '品名', 20, '1');
INSERT INTO COL2 VALUES (2, 3, '規格', '規格', 16, '1');
INSERT INTO COL2 VALUES (2, 4, '数量', '数量', 8, '8');
INSERT INTO COL2 VALUES (2, 5, '単位', '単位', 4, '1');
INSERT INTO COL2 VALUES (2, 6, '単価', '単価', 10, '8');
INSERT INTO COL2 VALUES (2, 7, '金額', '金額', 12, '8');
INSERT INTO COL2 VALUES (3, 1, '品名', '名称', 20, '1');
INSERT INTO COL2 VALUES (3, 2, '規格', '摘要', 16, '1');
INSERT INTO COL2 VALUES (3, 3, '数量', '数量', 6, '8');
INSERT INTO COL2 VALUES (3, 4, '単位', '単位', 4, '1');
INSERT INTO COL2 VALUES (3, 5, '金額', '金額', 12, '8');
INSERT INTO COL2 VALUES (3, 6, '税抜金額', '税抜金額', 12, '8');
INSERT INTO COL2 VALUES (3, 7, '消費税', '消費税', 10, '8');
INSERT INTO COL2 VALUES (3, 8, '備考', '備考', 16, '1');
INSERT INTO COL2 VALUES (4, 1, '品名', '品名', 20, '1');
INSERT INTO COL2 VALUES (4, 2, '規格', '規格', 16, '1');
INSERT INTO COL2 VALUES (4, 3, '数量', '数量', 8, '8');
INSERT INTO COL2 VALUES (4, 4, '単位', '単位', 4, '1');
INSERT INTO COL2 VALUES (4, 5, '単価', '単価', 10, '8');
INSERT INTO COL2 VALUES (4, 6, '金額', '金額', 12, '8');

CREATE TABLE ROW (
  SERIAL INTEGER,
  title TEXT,
  tree INTEGER,
  level INTEGER,
  parentseq INTEGER,
  "add" INTEGER,
  leveled INTEGER,
  "DOCUMENT" TEXT,
  "DOCUMENT_format" TEXT,
  "区分" TEXT,
  "区分_format" TEXT,
  "コード" TEXT,
  "コード_format" TEXT,
  "品名" TEXT,
  "品名_format" TEXT,
  "規格" TEXT,
  "規格_format" TEXT,
  "数量" TEXT,
  "数量_format" TEXT,
  "単位" TEXT,
  "単位_format" TEXT,
  "単価" TEXT,
  "単価_format" TEXT,
  "金額" TEXT,
  "金額_format" TEXT,
  "備考" TEXT,
  "備考_format" TEXT,
  "工事名" TEXT,
  "工事名_format" TEXT,
  "工事場所" TEXT,
  "工事場所_format" TEXT,
  "工期" TEXT,
  "工期_format" TEXT,
  "見積日" TEXT,
  "見積日_format" TEXT,
  "有効期限" TEXT,
  "有効期限_format" TEXT,
  "支払条件" TEXT,
  "支払条件_format" TEXT,
  "税抜金額" TEXT,
  "税抜金額_format" TEXT,
  "消費税" TEXT,
  "消費税_format" TEXT
);
INSERT INTO ROW (SERIAL, title, tree, level, parentseq, "add", leveled, "区分_format", "品名_format", "規格_format", "数量_format", "単位_format", "単価_format", "金額_format")
  VALUES (1, '明細', 1, 0, 0, 1, 0, ';0;;;0;0;1;0;16777215;', ';0;;;0;0;1;0;16777215;', ';0;;;0;0;1;0;16777215;', ';1;;#,##0.;0;2;1;0;16777215;', ';2;;;0;0;1;0;16777215;', ';1;;#,##0.;0;0;1;0;16777215;', '数量*単価;1;;#,##0;1;0;1;0;16777215;');
INSERT INTO ROW (SERIAL, title, tree, level, parentseq, "add", leveled, "品名_format", "数量", "数量_format", "単位", "単位_format", "単価_format", "金額_format")
  VALUES (2, '工種', 1, 0, 0, 1, 1, ';0;;;0;0;1;8388608;16777215;', '1', ';1;;#,##0.;0;2;1;0;16777215;', '式', ';2;;;0;0;1;0;16777215;', ';1;;#,##0.;0;0;1;0;16777215;', ';1;;#,##0;1;0;1;0;16777215;');
INSERT INTO ROW (SERIAL, title, tree, level, parentseq, "add", leveled, "品名", "品名_format", "金額_format")
  VALUES (3, '小計', 1, 0, 0, 0, 2, '小計', ';2;;;1;0;1;0;13434879;', '$RANGE(金額);1;;#,##0;1;0;1;0;13434879;');
INSERT INTO ROW (SERIAL, title, tree, level, parentseq, "add", leveled, "品名_format", "規格_format")
  VALUES (4, '見出し', 1, 0, 0, 0, 0, ';0;;;0;0;1;8388608;16777215;', ';0;;;0;0;1;8388608;16777215;');
INSERT INTO ROW (SERIAL, title, tree, level, parentseq, "add", leveled, "品名_format", "規格_format", "数量_format", "単位_format", "単価_format", "金額_format")
  VALUES (5, '共有項目', 2, 0, 0, 1, 0, ';0;;;0;0;1;0;16777215;', ';0;;;0;0;1;0;16777215;', ';1;;#,##0.;0;2;1;0;16777215;', ';2;;;0;0;1;0;16777215;', ';1;;#,##0.;0;0;1;0;16777215;', '数量*単価;1;;#,##0;1;0;1;0;16777215;');

CREATE TABLE SHEET (
  PARENTSEQ INTEGER,
  SERIAL INTEGER,
  TITLE TEXT,
  TREE INTEGER,
  LEVEL INTEGER,
  LEVELED INTEGER,
  "DOCUMENT" TEXT,
  "DOCUMENT_FORMAT" TEXT,
  "区分" TEXT,
  "区分_FORMAT" TEXT,
  "コード" TEXT,
  "コード_FORMAT" TEXT,
  "品名" TEXT,
  "品名_FORMAT" TEXT,
  "規格" TEXT,
  "規格_FORMAT" TEXT,
  "数量" TEXT,
  "数量_FORMAT" TEXT,
  "単位" TEXT,
  "単位_FORMAT" TEXT,
  "単価" TEXT,
  "単価_FORMAT" TEXT,
  "金額" TEXT,
  "金額_FORMAT" TEXT,
  "備考" TEXT,
  "備考_FORMAT" TEXT,
  "工事名" TEXT,
  "工事名_FORMAT" TEXT,
  "工事場所" TEXT,
  "工事場所_FORMAT" TEXT,
  "工期" TEXT,
  "工期_FORMAT" TEXT,
  "見積日" TEXT,
  "見積日_FORMAT" TEXT,
  "有効期限" TEXT,
  "有効期限_FORMAT" TEXT,
  "支払条件" TEXT,
  "支払条件_FORMAT" TEXT,
  "税抜金額" TEXT,
  "税抜金額_FORMAT" TEXT,
  "消費税" TEXT,
  "消費税_FORMAT" TEXT
);
INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, TREE, LEVEL, LEVELED, "品名", "品名_FORMAT", "金額_FORMAT")
  VALUES (1, 1, '総括表', 1, 1, 0, '合計', ';2;;;1;0;1;0;13434879;', '$SUM(金額);1;;#,##0;1;0;1;0;13434879;');
INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, TREE, LEVEL, LEVELED, "品名", "品名_FORMAT", "数量", "数量_FORMAT", "単位", "単位_FORMAT", "金額_FORMAT", "税抜金額_FORMAT")
  VALUES (1, 2, '総括表', 1, 1, 0, '消費税', ';2;;;1;0;1;0;13434879;', ':税率', ';1;;;0;0;1;0;13434879;', '%', ';2;;;1;0;1;0;13434879;', '$PREV(金額)*数量/100;1;;#,##0;1;0;2;0;13434879;', '$PREV(金額);1;;#,##0;1;0;1;0;13434879;');
INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, TREE, LEVEL, LEVELED, "品名", "品名_FORMAT", "金額_FORMAT", "税抜金額_FORMAT", "消費税_FORMAT")
  VALUES (1, 3, '総括表', 1, 1, 0, '税込合計', ';2;;;1;0;1;0;13434879;', '$PREV(税抜金額)+$PREV(金額);1;;#,##0;1;0;1;0;13434879;', '$PREV(税抜金額);1;;#,##0;1;0;1;0;13434879;', '$PREV(金額);1;;#,##0;1;0;1;0;13434879;');
INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, TREE, LEVEL, LEVELED, "品名", "品名_FORMAT", "金額_FORMAT", "税抜金額_FORMAT")
  VALUES (2, 1, '内訳', 1, 0, 0, '計', ';2;;;1;0;1;0;13434879;', '$SUM(金額);1;;#,##0;1;0;1;0;13434879;', '$SUM(金額);1;;#,##0;1;0;1;0;13434879;');
INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, TREE, LEVEL, LEVELED, "品名", "品名_FORMAT", "金額_FORMAT", "税抜金額_FORMAT", "消費税", "消費税_FORMAT")
  VALUES (3, 1, '共有', 2, 0, 0, '計', ';2;;;1;0;1;0;13434879;', '$SUM(金額);1;;#,##0;1;0;1;0;13434879;', '$SUM(金額);1;;#,##0;1;0;1;0;13434879;', '0', ';1;;#,##0;1;0;1;0;13434879;');

CREATE TABLE ECO (PARENT TEXT, CHILD TEXT);
INSERT INTO ECO VALUES ('品名', '品名');

CREATE TABLE INFO (SERIAL INTEGER, CLASS TEXT, VALUE TEXT, LOCAL TEXT);
INSERT INTO INFO VALUES (1, 'COMPANY', '株式会社サンプル内装', '会社名');
INSERT INTO INFO VALUES (2, 'ADDRESS', '東京都千代田区神田錦町 1-2-3', '住所');
INSERT INTO INFO VALUES (3, 'TEL', '03-1234-5678', '電話番号');
INSERT INTO INFO VALUES (4, 'FAX', '03-1234-5679', 'FAX 番号');
INSERT INTO INFO VALUES (5, 'STAFF', '山田 太郎', '担当者');
COMMIT;
