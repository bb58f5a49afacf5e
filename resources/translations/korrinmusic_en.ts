<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>CommandLine</name>
    <message>
        <source>「%1」が見つかりません。</source>
        <translation>"%1" was not found.</translation>
    </message>
    <message>
        <source>「%1」はファイルではないため、開けません。</source>
        <translation>"%1" is not a file, so it cannot be opened.</translation>
    </message>
</context>
<context>
    <name>EditorFiles</name>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>ExportMessages</name>
    <message>
        <source>

詳細: %1</source>
        <translation>

Details: %1</translation>
    </message>
    <message>
        <source>このフォルダに書き込む権限がありません。</source>
        <translation>You may not write to this folder.</translation>
    </message>
    <message>
        <source>書き込みのできない場所です。</source>
        <translation>This place cannot be written to.</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>ディスクの使用量の上限に達しています。</source>
        <translation>The disk quota is used up.</translation>
    </message>
    <message>
        <source>フォルダが見つかりません。</source>
        <translation>The folder was not found.</translation>
    </message>
    <message>
        <source>同じ名前のフォルダがあります。</source>
        <translation>A folder of that name exists.</translation>
    </message>
    <message>
        <source>同じ名前の、ファイルではないもの（装置など）があります。</source>
        <translation>Something of that name exists that is not a file (a device, say).</translation>
    </message>
    <message>
        <source>読み取り専用のファイルなので、上書きできません。</source>
        <translation>The file is read-only and cannot be overwritten.</translation>
    </message>
    <message>
        <source>音を作るためのSoundFontを読み込めません。</source>
        <translation>The SoundFont to make the sound with cannot be loaded.</translation>
    </message>
    <message>
        <source>WAVファイルに入る長さ（4GB、44.1kHzで約6時間45分）を超えています。</source>
        <translation>Too long for a WAV file (4 GB, about 6 h 45 min at 44.1 kHz).</translation>
    </message>
    <message>
        <source>ディスクの空きが足りない可能性があります。</source>
        <translation>The disk may be full.</translation>
    </message>
    <message>
        <source>「%1」に書き出せませんでした。</source>
        <translation>Could not export to "%1".</translation>
    </message>
    <message>
        <source>WAVファイル「%1」を書き出せませんでした。</source>
        <translation>Could not write the WAV file "%1".</translation>
    </message>
    <message>
        <source>この曲は長すぎて書き出せません（24時間まで）。</source>
        <translation>This melody is too long to export (24 hours at most).</translation>
    </message>
    <message>
        <source>MIDIの音域（0〜127）の外にある音 %1 個は書き出しませんでした。</source>
        <translation>%1 notes outside the MIDI range (0-127) were not written.</translation>
    </message>
</context>
<context>
    <name>FieldTransposer</name>
    <message>
        <source>移調</source>
        <translation>Transpose</translation>
    </message>
    <message>
        <source>音符を移すと他の音が変わってしまうため、移調できませんでした。</source>
        <translation>Could not transpose: moving the notes would change other notes.</translation>
    </message>
    <message numerus="yes">
        <source>%n個の音符は、移すとMIDIの音の高さ0〜127を外れるため、そのままにしました。</source>
        <translation>
            <numerusform>%n note would leave the MIDI pitch range 0-127, so it was left as it was.</numerusform>
            <numerusform>%n notes would leave the MIDI pitch range 0-127, so they were left as they were.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileTypes1</name>
    <message>
        <source>メロディーとテキスト (*.kmus *.txt *.mml)</source>
        <translation>Melodies and text (*.kmus *.txt *.mml)</translation>
    </message>
    <message>
        <source>すべてのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>メロディーファイル (*.kmus)</source>
        <translation>Melody files (*.kmus)</translation>
    </message>
</context>
<context>
    <name>MelodyExport</name>
    <message>
        <source>MIDIファイルに書き出す</source>
        <translation>Export as MIDI File</translation>
    </message>
    <message>
        <source>WAVファイルに書き出す</source>
        <translation>Export as WAV File</translation>
    </message>
    <message>
        <source>MIDIファイル (*.mid)</source>
        <translation>MIDI files (*.mid)</translation>
    </message>
    <message>
        <source>WAVファイル (*.wav)</source>
        <translation>WAV files (*.wav)</translation>
    </message>
</context>
<context>
    <name>MelodyFileMessages</name>
    <message>
        <source>

詳細: %1</source>
        <translation>

Details: %1</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます（256MBまで）。</source>
        <translation>The file is too large (256 MB at most).</translation>
    </message>
    <message>
        <source>このKorrinMusicが知らない形式のメロディーファイルです（新しい版で保存されたもの）。</source>
        <translation>This melody file has a format this KorrinMusic does not know (saved by a newer version).</translation>
    </message>
    <message>
        <source>ファイルが見つかりません。</source>
        <translation>The file was not found.</translation>
    </message>
    <message>
        <source>ファイルを読む権限がありません。</source>
        <translation>You may not read the file.</translation>
    </message>
    <message>
        <source>ファイルではなくフォルダです。</source>
        <translation>It is a folder, not a file.</translation>
    </message>
    <message>
        <source>読み込み中にエラーが起きました。</source>
        <translation>An error occurred while reading.</translation>
    </message>
    <message>
        <source>楽器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>%1の指定がないため、%2にしました。</source>
        <translation>No %1 given; %2 is used.</translation>
    </message>
    <message>
        <source>%1の値が数ではないため、%2にしました。</source>
        <translation>The %1 value is not a number; %2 is used.</translation>
    </message>
    <message>
        <source>%1の値が範囲の外にあるため、%2にしました。</source>
        <translation>The %1 value is out of range; %2 is used.</translation>
    </message>
    <message>
        <source>「%1」を開けませんでした。</source>
        <translation>Could not open "%1".</translation>
    </message>
    <message>
        <source>「%1」に保存できませんでした。元のファイルはそのまま残っています。</source>
        <translation>Could not save to "%1". The original file is unchanged.</translation>
    </message>
    <message>
        <source>「%1」には UTF-8 として読めないバイトが %2 バイトあります（最初は %3 バイト目）。
それらは U+FFFD（�）として表示されています。このまま保存すると、元のバイトは U+FFFD に置き換わります。</source>
        <translation>"%1" has %2 bytes that are not valid UTF-8 (the first at byte %3).
They are shown as U+FFFD (�). Saving replaces the original bytes with U+FFFD.</translation>
    </message>
    <message>
        <source>「%1」: %2</source>
        <translation>"%1": %2</translation>
    </message>
    <message>
        <source>「%1」が見つかりません。最近使ったファイルの一覧から外しました。</source>
        <translation>"%1" was not found. It was removed from the recent files.</translation>
    </message>
    <message>
        <source>「%1」を開けませんでした。
ふつうのファイルではありません（装置など）。</source>
        <translation>Could not open "%1".
It is not a regular file (a device, say).</translation>
    </message>
    <message>
        <source>復元用のコピーを「%1」に保存できません。このまま続けますが、プログラムが異常終了すると保存していない変更は失われます。</source>
        <translation>Recovery copies cannot be saved in "%1". You can go on, but unsaved changes are lost if the program crashes.</translation>
    </message>
    <message>
        <source>「%1」への変更を保存しますか？</source>
        <translation>Save the changes to "%1"?</translation>
    </message>
    <message>
        <source>名称未設定</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>前回、保存されないまま終わったメロディー（%1、%2の時点）があります。復元しますか？</source>
        <translation>A melody was left unsaved last time (%1, as of %2). Restore it?</translation>
    </message>
    <message>
        <source>復元用のコピーを読めませんでした。コピーはそのまま残しています。</source>
        <translation>Could not read the recovery copy. The copy is kept.</translation>
    </message>
    <message>
        <source>復元用のコピーを削除できませんでした。</source>
        <translation>Could not delete the recovery copy.</translation>
    </message>
</context>
<context>
    <name>RecoveryCopy</name>
    <message>
        <source>KorrinMusic - 復元</source>
        <translation>KorrinMusic - Recovery</translation>
    </message>
</context>
<context>
    <name>ShortcutList</name>
    <message>
        <source>キー</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>再生／停止</source>
        <translation>Play / stop</translation>
    </message>
    <message>
        <source>カーソル（選択範囲）から再生</source>
        <translation>Play from the cursor (or the selection)</translation>
    </message>
    <message>
        <source>カーソル（選択範囲）から繰り返し再生</source>
        <translation>Loop from the cursor (or the selection)</translation>
    </message>
    <message>
        <source>次の音符へ進んで鳴らす</source>
        <translation>Step to the next note and sound it</translation>
    </message>
    <message>
        <source>前の音符へ戻って鳴らす</source>
        <translation>Step back to the previous note and sound it</translation>
    </message>
    <message>
        <source>Music文字列の次の注意へ</source>
        <translation>Go to the next warning in the music string</translation>
    </message>
    <message>
        <source>PCキーで弾く: ド（A）から1オクターブ半上のファ（'）まで</source>
        <translation>PC keys: notes from C (A) up to the F an octave and a half higher (')</translation>
    </message>
    <message>
        <source>PCキーで弾く: オクターブを下げる／上げる</source>
        <translation>PC keys: octave down / up</translation>
    </message>
    <message>
        <source>メニュー</source>
        <translation>Menus</translation>
    </message>
    <message>
        <source>エディタ</source>
        <translation>Editor</translation>
    </message>
</context>
<context>
    <name>SoundChoice</name>
    <message>
        <source>SoundFontファイル「%1」が見つかりません。</source>
        <translation>The SoundFont file "%1" was not found.</translation>
    </message>
    <message>
        <source>「%1」はファイルではありません。SoundFontファイル（.sf2/.sf3）を選んでください。</source>
        <translation>"%1" is not a file. Choose a SoundFont file (.sf2/.sf3).</translation>
    </message>
    <message>
        <source>SoundFontファイル「%1」を読む権限がありません。</source>
        <translation>You may not read the SoundFont file "%1".</translation>
    </message>
    <message>
        <source>「%1」はSoundFontファイル（.sf2/.sf3）ではありません。</source>
        <translation>"%1" is not a SoundFont file (.sf2/.sf3).</translation>
    </message>
    <message>
        <source>このFluidSynthにはオーディオドライバー「%1」がありません。</source>
        <translation>This FluidSynth has no audio driver "%1".</translation>
    </message>
    <message>
        <source>バッファーサイズは%1から%2フレームの間で選んでください。</source>
        <translation>Choose a buffer size between %1 and %2 frames.</translation>
    </message>
    <message>
        <source>音源の準備がまだ終わっていません。少し待ってから、もう一度お試しください。</source>
        <translation>The sound is not ready yet. Wait a moment and try again.</translation>
    </message>
    <message>
        <source>SoundFont「%1」を読み込めませんでした。</source>
        <translation>The SoundFont "%1" could not be loaded.</translation>
    </message>
    <message>
        <source>（自動）</source>
        <translation>(automatic)</translation>
    </message>
    <message>
        <source>オーディオドライバー「%1」で音を出せませんでした。</source>
        <translation>No sound could be made with the audio driver "%1".</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>
前の設定のまま続けます。</source>
        <translation>
The previous setting stays.</translation>
    </message>
    <message>
        <source>

詳細: %1</source>
        <translation>

Details: %1</translation>
    </message>
    <message>
        <source>約 %1 ms</source>
        <translation>about %1 ms</translation>
    </message>
</context>
<context>
    <name>korrin::App</name>
    <message>
        <source>KorrinMusic</source>
        <translation>KorrinMusic</translation>
    </message>
    <message>
        <source>キーボードショートカット</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
</context>
<context>
    <name>korrin::EditorFiles</name>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Musicコマンドエディタ</source>
        <translation>Music Command Editor</translation>
    </message>
    <message>
        <source>名称未設定</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存しない</source>
        <translation>Don't Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>korrin::HelpWindow</name>
    <message>
        <source>KorrinMusic ユーザーガイド</source>
        <translation>KorrinMusic User Guide</translation>
    </message>
</context>
<context>
    <name>korrin::ImportCompareRoll</name>
    <message>
        <source>上: 元の音符 %1
変換結果が長すぎるため、比べていません。</source>
        <translation>Top: %1 notes of the file
The result is too long to compare.</translation>
    </message>
    <message>
        <source>上: 元の音符 %1（残った %2・省かれた %3、灰色）
下: 変換後の音符 %4</source>
        <translation>Top: %1 notes of the file (%2 kept, %3 left out, in grey)
Bottom: %4 converted notes</translation>
    </message>
</context>
<context>
    <name>korrin::InstrumentList</name>
    <message>
        <source>Acoustic Grand Piano</source>
        <translation>Acoustic Grand Piano</translation>
    </message>
    <message>
        <source>Bright Acoustic Piano</source>
        <translation>Bright Acoustic Piano</translation>
    </message>
    <message>
        <source>Electric Grand Piano</source>
        <translation>Electric Grand Piano</translation>
    </message>
    <message>
        <source>Honkytonk Piano</source>
        <translation>Honky-tonk Piano</translation>
    </message>
    <message>
        <source>Rhodes Piano</source>
        <translation>Electric Piano 1</translation>
    </message>
    <message>
        <source>Chorused Piano</source>
        <translation>Electric Piano 2</translation>
    </message>
    <message>
        <source>Harpsichord</source>
        <translation>Harpsichord</translation>
    </message>
    <message>
        <source>Clavinet</source>
        <translation>Clavinet</translation>
    </message>
    <message>
        <source>Celesta</source>
        <translation>Celesta</translation>
    </message>
    <message>
        <source>Glockenspiel</source>
        <translation>Glockenspiel</translation>
    </message>
    <message>
        <source>Music Box</source>
        <translation>Music Box</translation>
    </message>
    <message>
        <source>Vibraphone</source>
        <translation>Vibraphone</translation>
    </message>
    <message>
        <source>Marimba</source>
        <translation>Marimba</translation>
    </message>
    <message>
        <source>Xylophone</source>
        <translation>Xylophone</translation>
    </message>
    <message>
        <source>Tubular Bells</source>
        <translation>Tubular Bells</translation>
    </message>
    <message>
        <source>Dulcimer</source>
        <translation>Dulcimer</translation>
    </message>
    <message>
        <source>Hammond Organ</source>
        <translation>Drawbar Organ</translation>
    </message>
    <message>
        <source>Percussive Organ</source>
        <translation>Percussive Organ</translation>
    </message>
    <message>
        <source>Rock Organ</source>
        <translation>Rock Organ</translation>
    </message>
    <message>
        <source>Church Organ</source>
        <translation>Church Organ</translation>
    </message>
    <message>
        <source>Reed Organ</source>
        <translation>Reed Organ</translation>
    </message>
    <message>
        <source>Accordion</source>
        <translation>Accordion</translation>
    </message>
    <message>
        <source>Harmonica</source>
        <translation>Harmonica</translation>
    </message>
    <message>
        <source>Tango Accordion</source>
        <translation>Tango Accordion</translation>
    </message>
    <message>
        <source>Acoustic Nylon Guitar</source>
        <translation>Acoustic Guitar (nylon)</translation>
    </message>
    <message>
        <source>Acoustic Steel Guitar</source>
        <translation>Acoustic Guitar (steel)</translation>
    </message>
    <message>
        <source>Electric Jazz Guitar</source>
        <translation>Electric Guitar (jazz)</translation>
    </message>
    <message>
        <source>Electric Clean Guitar</source>
        <translation>Electric Guitar (clean)</translation>
    </message>
    <message>
        <source>Electric Guitar Muted</source>
        <translation>Electric Guitar (muted)</translation>
    </message>
    <message>
        <source>Overdriven Guitar</source>
        <translation>Overdriven Guitar</translation>
    </message>
    <message>
        <source>Distortion Guitar</source>
        <translation>Distortion Guitar</translation>
    </message>
    <message>
        <source>Guitar Harmonics</source>
        <translation>Guitar Harmonics</translation>
    </message>
    <message>
        <source>Acoustic Fretless Bass</source>
        <translation>Acoustic Bass</translation>
    </message>
    <message>
        <source>Electric Bass Fingered</source>
        <translation>Electric Bass (finger)</translation>
    </message>
    <message>
        <source>Electric Bass Picked</source>
        <translation>Electric Bass (pick)</translation>
    </message>
    <message>
        <source>Fretless Bass</source>
        <translation>Fretless Bass</translation>
    </message>
    <message>
        <source>Slap Bass 1</source>
        <translation>Slap Bass 1</translation>
    </message>
    <message>
        <source>Slap Bass 2</source>
        <translation>Slap Bass 2</translation>
    </message>
    <message>
        <source>Synth Bass 1</source>
        <translation>Synth Bass 1</translation>
    </message>
    <message>
        <source>Synth Bass 2</source>
        <translation>Synth Bass 2</translation>
    </message>
    <message>
        <source>Violin</source>
        <translation>Violin</translation>
    </message>
    <message>
        <source>Viola</source>
        <translation>Viola</translation>
    </message>
    <message>
        <source>Cello</source>
        <translation>Cello</translation>
    </message>
    <message>
        <source>Contrabass</source>
        <translation>Contrabass</translation>
    </message>
    <message>
        <source>Tremolo Strings</source>
        <translation>Tremolo Strings</translation>
    </message>
    <message>
        <source>Pizzicato Strings</source>
        <translation>Pizzicato Strings</translation>
    </message>
    <message>
        <source>Orchestra Harp</source>
        <translation>Orchestral Harp</translation>
    </message>
    <message>
        <source>Timpani</source>
        <translation>Timpani</translation>
    </message>
    <message>
        <source>Acoustic String Ensemble</source>
        <translation>String Ensemble 1</translation>
    </message>
    <message>
        <source>Acoustic String Ensemble 2</source>
        <translation>String Ensemble 2</translation>
    </message>
    <message>
        <source>Synth Strings 1</source>
        <translation>Synth Strings 1</translation>
    </message>
    <message>
        <source>Synth Strings 2</source>
        <translation>Synth Strings 2</translation>
    </message>
    <message>
        <source>Aah Choir</source>
        <translation>Choir Aahs</translation>
    </message>
    <message>
        <source>Ooh Choir</source>
        <translation>Voice Oohs</translation>
    </message>
    <message>
        <source>SynthVox</source>
        <translation>Synth Voice</translation>
    </message>
    <message>
        <source>Orchestra Hit</source>
        <translation>Orchestra Hit</translation>
    </message>
    <message>
        <source>Trumpet</source>
        <translation>Trumpet</translation>
    </message>
    <message>
        <source>Trombone</source>
        <translation>Trombone</translation>
    </message>
    <message>
        <source>Tuba</source>
        <translation>Tuba</translation>
    </message>
    <message>
        <source>Muted Trumpet</source>
        <translation>Muted Trumpet</translation>
    </message>
    <message>
        <source>French Horn</source>
        <translation>French Horn</translation>
    </message>
    <message>
        <source>Brass Section</source>
        <translation>Brass Section</translation>
    </message>
    <message>
        <source>Synth Brass 1</source>
        <translation>Synth Brass 1</translation>
    </message>
    <message>
        <source>Synth Brass 2</source>
        <translation>Synth Brass 2</translation>
    </message>
    <message>
        <source>Soprano Sax</source>
        <translation>Soprano Sax</translation>
    </message>
    <message>
        <source>Alto Sax</source>
        <translation>Alto Sax</translation>
    </message>
    <message>
        <source>Tenor Sax</source>
        <translation>Tenor Sax</translation>
    </message>
    <message>
        <source>Baritone Sax</source>
        <translation>Baritone Sax</translation>
    </message>
    <message>
        <source>Oboe</source>
        <translation>Oboe</translation>
    </message>
    <message>
        <source>English Horn</source>
        <translation>English Horn</translation>
    </message>
    <message>
        <source>Bassoon</source>
        <translation>Bassoon</translation>
    </message>
    <message>
        <source>Clarinet</source>
        <translation>Clarinet</translation>
    </message>
    <message>
        <source>Piccolo</source>
        <translation>Piccolo</translation>
    </message>
    <message>
        <source>Flute</source>
        <translation>Flute</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>Pan Flute</source>
        <translation>Pan Flute</translation>
    </message>
    <message>
        <source>Bottle Blow</source>
        <translation>Blown Bottle</translation>
    </message>
    <message>
        <source>Shakuhachi</source>
        <translation>Shakuhachi</translation>
    </message>
    <message>
        <source>Whistle</source>
        <translation>Whistle</translation>
    </message>
    <message>
        <source>Ocarina</source>
        <translation>Ocarina</translation>
    </message>
    <message>
        <source>Square Wave</source>
        <translation>Lead 1 (square)</translation>
    </message>
    <message>
        <source>Saw Wave</source>
        <translation>Lead 2 (sawtooth)</translation>
    </message>
    <message>
        <source>Calliope</source>
        <translation>Lead 3 (calliope)</translation>
    </message>
    <message>
        <source>Chiffer</source>
        <translation>Lead 4 (chiff)</translation>
    </message>
    <message>
        <source>Charang</source>
        <translation>Lead 5 (charang)</translation>
    </message>
    <message>
        <source>Solo Vox</source>
        <translation>Lead 6 (voice)</translation>
    </message>
    <message>
        <source>5th Saw Wave</source>
        <translation>Lead 7 (fifths)</translation>
    </message>
    <message>
        <source>Bass &amp; Lead</source>
        <translation>Lead 8 (bass + lead)</translation>
    </message>
    <message>
        <source>Fantasy</source>
        <translation>Pad 1 (new age)</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Pad 2 (warm)</translation>
    </message>
    <message>
        <source>Polysynth</source>
        <translation>Pad 3 (polysynth)</translation>
    </message>
    <message>
        <source>Choir</source>
        <translation>Pad 4 (choir)</translation>
    </message>
    <message>
        <source>Bowed</source>
        <translation>Pad 5 (bowed)</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Pad 6 (metallic)</translation>
    </message>
    <message>
        <source>Halo</source>
        <translation>Pad 7 (halo)</translation>
    </message>
    <message>
        <source>Sweep</source>
        <translation>Pad 8 (sweep)</translation>
    </message>
    <message>
        <source>Ice Rain</source>
        <translation>FX 1 (rain)</translation>
    </message>
    <message>
        <source>Sound Tracks</source>
        <translation>FX 2 (soundtrack)</translation>
    </message>
    <message>
        <source>Crystal</source>
        <translation>FX 3 (crystal)</translation>
    </message>
    <message>
        <source>Atmosphere</source>
        <translation>FX 4 (atmosphere)</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>FX 5 (brightness)</translation>
    </message>
    <message>
        <source>Goblins</source>
        <translation>FX 6 (goblins)</translation>
    </message>
    <message>
        <source>Echoes</source>
        <translation>FX 7 (echoes)</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>FX 8 (sci-fi)</translation>
    </message>
    <message>
        <source>Sitar</source>
        <translation>Sitar</translation>
    </message>
    <message>
        <source>Banjo</source>
        <translation>Banjo</translation>
    </message>
    <message>
        <source>Shamisen</source>
        <translation>Shamisen</translation>
    </message>
    <message>
        <source>Koto</source>
        <translation>Koto</translation>
    </message>
    <message>
        <source>Kalimba</source>
        <translation>Kalimba</translation>
    </message>
    <message>
        <source>Bag Pipe</source>
        <translation>Bagpipe</translation>
    </message>
    <message>
        <source>Fiddle</source>
        <translation>Fiddle</translation>
    </message>
    <message>
        <source>Shannai</source>
        <translation>Shanai</translation>
    </message>
    <message>
        <source>Tinkle Bell</source>
        <translation>Tinkle Bell</translation>
    </message>
    <message>
        <source>Agogo</source>
        <translation>Agogo</translation>
    </message>
    <message>
        <source>Steel Drums</source>
        <translation>Steel Drums</translation>
    </message>
    <message>
        <source>Woodblock</source>
        <translation>Woodblock</translation>
    </message>
    <message>
        <source>Taiko Drum</source>
        <translation>Taiko Drum</translation>
    </message>
    <message>
        <source>Melodic Tom</source>
        <translation>Melodic Tom</translation>
    </message>
    <message>
        <source>Synth Drum</source>
        <translation>Synth Drum</translation>
    </message>
    <message>
        <source>Reverse Cymbal</source>
        <translation>Reverse Cymbal</translation>
    </message>
    <message>
        <source>Guitar Fret Noise</source>
        <translation>Guitar Fret Noise</translation>
    </message>
    <message>
        <source>Breath Noise</source>
        <translation>Breath Noise</translation>
    </message>
    <message>
        <source>Seashore</source>
        <translation>Seashore</translation>
    </message>
    <message>
        <source>Bird Tweet</source>
        <translation>Bird Tweet</translation>
    </message>
    <message>
        <source>Telephone Ring</source>
        <translation>Telephone Ring</translation>
    </message>
    <message>
        <source>Helicopter</source>
        <translation>Helicopter</translation>
    </message>
    <message>
        <source>Applause</source>
        <translation>Applause</translation>
    </message>
    <message>
        <source>Gunshot</source>
        <translation>Gunshot</translation>
    </message>
</context>
<context>
    <name>korrin::MenuBar1</name>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>新規</source>
        <translation>New</translation>
    </message>
    <message>
        <source>開く...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>最近使ったファイル</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>名前を付けて保存...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>MIDIファイルに書き出す...</source>
        <translation>Export as MIDI File...</translation>
    </message>
    <message>
        <source>WAVファイルに書き出す...</source>
        <translation>Export as WAV File...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>（なし）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>編集</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>取り消し</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>やり直し</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>カット</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>ペースト</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>消去</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>すべてを選択</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>KorrinMusicについて...</source>
        <translation>About KorrinMusic...</translation>
    </message>
    <message>
        <source>半音上げる</source>
        <translation>Semitone Up</translation>
    </message>
    <message>
        <source>半音下げる</source>
        <translation>Semitone Down</translation>
    </message>
    <message>
        <source>1オクターブ上げる</source>
        <translation>Octave Up</translation>
    </message>
    <message>
        <source>1オクターブ下げる</source>
        <translation>Octave Down</translation>
    </message>
    <message>
        <source>鍵盤</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>PCキーで弾く</source>
        <translation>PC keys</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>ユーザーガイド</source>
        <translation>User Guide</translation>
    </message>
    <message>
        <source>キーボードショートカット</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message>
        <source>ピアノロールを画像として書き出し...</source>
        <translation>Export Piano Roll as Image...</translation>
    </message>
    <message>
        <source>設定...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>View</translation>
    </message>
    <message>
        <source>ピアノロール</source>
        <translation>Piano Roll</translation>
    </message>
</context>
<context>
    <name>korrin::MusicStringField</name>
    <message>
        <source>取り消し</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>切り取り</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>すべてを選択</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>korrin::MusicStringReading</name>
    <message>
        <source>注意 %1/%2: %3</source>
        <translation>Warning %1/%2: %3</translation>
    </message>
    <message>
        <source>注意 %1件 (F8で次へ)</source>
        <translation>%1 warnings (F8: next)</translation>
    </message>
    <message>
        <source>音楽の記法にない文字です。読み飛ばされます。</source>
        <translation>Not part of the notation; it is skipped.</translation>
    </message>
    <message>
        <source>休符は小文字の「(rest)」だけです。これは一文字ずつ読まれます。</source>
        <translation>Only lower-case "(rest)" is a rest; this is read letter by letter.</translation>
    </message>
    <message>
        <source>「O」の後に数字がありません。次の文字を取ってオクターブ0になります。</source>
        <translation>No digit after "O": the next character is taken and the octave becomes 0.</translation>
    </message>
    <message>
        <source>「O」が読む数字は一つだけです。二つ目の数字は長さになります。</source>
        <translation>"O" reads one digit only; the second digit is a length.</translation>
    </message>
    <message>
        <source>オクターブ記号でこの音は%1になり、0〜127の外です。</source>
        <translation>The octave marks make this note %1, outside 0-127.</translation>
    </message>
    <message>
        <source>オクターブ記号でこの音は%1になり、鍵盤(21〜108)の外です。</source>
        <translation>The octave marks make this note %1, off the keyboard (21-108).</translation>
    </message>
    <message>
        <source>長さが0ミリ秒になります。次の長さの数字まで音が出ません。</source>
        <translation>The length becomes 0 ms: nothing sounds until the next length digit.</translation>
    </message>
    <message>
        <source>付点は直前の長さの数字にだけ付きます。読み飛ばされます。</source>
        <translation>A dot only follows a length digit; it is skipped.</translation>
    </message>
    <message>
        <source>次の長さの数字までに、この長さの変更を使う音符も休符もありません。</source>
        <translation>No note or rest uses this length change before the next length digit.</translation>
    </message>
</context>
<context>
    <name>korrin::MusicWindow</name>
    <message>
        <source>Musicコマンドエディタ</source>
        <translation>Music Command Editor</translation>
    </message>
    <message>
        <source>(BPM=%1)</source>
        <translation>(BPM=%1)</translation>
    </message>
    <message>
        <source>8 = 8分音符（デフォルト）</source>
        <translation>8 = eighth (default)</translation>
    </message>
    <message>
        <source>8 = 16分音符</source>
        <translation>8 = 16th note</translation>
    </message>
    <message>
        <source>8 = 32分音符</source>
        <translation>8 = 32nd note</translation>
    </message>
    <message>
        <source>再生</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Standard MIDIファイルを開く</source>
        <translation>Open a Standard MIDI File</translation>
    </message>
    <message>
        <source>PCキー: O%1</source>
        <translation>PC keys: O%1</translation>
    </message>
    <message>
        <source>全音符</source>
        <translation>Whole note</translation>
    </message>
    <message>
        <source>２分音符</source>
        <translation>Half note</translation>
    </message>
    <message>
        <source>４分音符</source>
        <translation>Quarter note</translation>
    </message>
    <message>
        <source>８分音符</source>
        <translation>Eighth note</translation>
    </message>
    <message>
        <source>速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>Music文字列:</source>
        <translation>Music string:</translation>
    </message>
    <message>
        <source>楽器:</source>
        <translation>Instrument:</translation>
    </message>
    <message>
        <source>オクターブ:</source>
        <translation>Octave:</translation>
    </message>
    <message>
        <source>音符:</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>休符</source>
        <translation>Rest</translation>
    </message>
    <message>
        <source>Pまたは,</source>
        <translation>P or ,</translation>
    </message>
    <message>
        <source>音のみ</source>
        <translation>Sound only</translation>
    </message>
    <message>
        <source>鍵盤をクリックしても、Music Stringのフィールドに適応しない...</source>
        <translation>Clicking the keyboard only sounds; nothing is written to the music string...</translation>
    </message>
    <message>
        <source>適応</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>ソースコードに追加する...</source>
        <translation>Add to the source code...</translation>
    </message>
    <message>
        <source>TEMPO: </source>
        <translation>TEMPO: </translation>
    </message>
    <message>
        <source>16分音符</source>
        <translation>Sixteenth note</translation>
    </message>
    <message>
        <source>(BPM=144)</source>
        <translation>(BPM=144)</translation>
    </message>
    <message>
        <source>インポートSMF</source>
        <translation>Import SMF</translation>
    </message>
    <message>
        <source>PCキーで弾く</source>
        <translation>PC keys</translation>
    </message>
    <message>
        <source>A W S E D F T G Y H U J K: ドからドまで、Z/X: オクターブを下げる/上げる</source>
        <translation>A W S E D F T G Y H U J K: C up to C; Z/X: octave down/up</translation>
    </message>
    <message>
        <source>♩ = %1 (4分音符/分)</source>
        <translation>♩ = %1 (quarter notes/min)</translation>
    </message>
</context>
<context>
    <name>korrin::PianoRollWindow</name>
    <message>
        <source>ピアノロール</source>
        <translation>Piano Roll</translation>
    </message>
    <message>
        <source>クリック: 移動して鳴らす　ドラッグ: 選択　ホイール: 上下　Shift+ホイール: 左右　Ctrl+ホイール: 拡大縮小</source>
        <translation>Click: go to and sound   Drag: select   Wheel: up/down   Shift+wheel: left/right   Ctrl+wheel: zoom</translation>
    </message>
    <message>
        <source>ピアノロールを画像として書き出し</source>
        <translation>Export Piano Roll as Image</translation>
    </message>
    <message>
        <source>PNG画像 (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>SVG画像 (*.svg)</source>
        <translation>SVG image (*.svg)</translation>
    </message>
    <message>
        <source>画像にする音符がありません。</source>
        <translation>There are no notes to draw.</translation>
    </message>
</context>
<context>
    <name>korrin::RecoveryCopy</name>
    <message>
        <source>復元</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>破棄</source>
        <translation>Discard</translation>
    </message>
</context>
<context>
    <name>korrin::SettingsDialog</name>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>音</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>自動（見つかったものを使う）</source>
        <translation>Automatic (use the one found)</translation>
    </message>
    <message>
        <source>選ぶ...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>SoundFont:</source>
        <translation>SoundFont:</translation>
    </message>
    <message>
        <source>見つかったSoundFont:</source>
        <translation>SoundFonts found:</translation>
    </message>
    <message>
        <source>オーディオドライバー:</source>
        <translation>Audio driver:</translation>
    </message>
    <message>
        <source>バッファーサイズ:</source>
        <translation>Buffer size:</translation>
    </message>
    <message>
        <source>環境変数 KORRINMUSIC_SOUNDFONT / KORRINMUSIC_AUDIO_DRIVER が設定されているため、次回起動時はそちらが優先されます。</source>
        <translation>KORRINMUSIC_SOUNDFONT / KORRINMUSIC_AUDIO_DRIVER is set in the environment, so it wins at the next start.</translation>
    </message>
    <message>
        <source>表示言語</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>次回起動時に反映されます</source>
        <translation>Applies at the next start</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>標準（%1 フレーム）</source>
        <translation>Standard (%1 frames)</translation>
    </message>
    <message>
        <source>%1 フレーム</source>
        <translation>%1 frames</translation>
    </message>
    <message>
        <source>音源を読み込んでいます...</source>
        <translation>Loading the sound...</translation>
    </message>
    <message>
        <source>いまは音が出ません。</source>
        <translation>There is no sound now.</translation>
    </message>
    <message>
        <source>使用中: %1（%2）</source>
        <translation>In use: %1 (%2)</translation>
    </message>
    <message>
        <source>遅れ %1</source>
        <translation>delay %1</translation>
    </message>
    <message>
        <source>SoundFontを選ぶ</source>
        <translation>Choose a SoundFont</translation>
    </message>
    <message>
        <source>SoundFont (*.sf2 *.sf3)</source>
        <translation>SoundFont (*.sf2 *.sf3)</translation>
    </message>
    <message>
        <source>
前の設定のまま続けます。</source>
        <translation>
The previous setting stays.</translation>
    </message>
    <message>
        <source>適用中...</source>
        <translation>Applying...</translation>
    </message>
</context>
<context>
    <name>korrin::SoundSetup</name>
    <message>
        <source>General MIDIのSoundFontが見つからないため、音が鳴りません。
「sudo apt install fluid-soundfont-gm」でSoundFontを入れるか、環境変数 KORRINMUSIC_SOUNDFONT にSoundFontファイル（.sf2/.sf3）を指定して、KorrinMusicを起動し直してください。</source>
        <translation>No General MIDI SoundFont was found, so there is no sound.
Install one with "sudo apt install fluid-soundfont-gm", or set the environment variable KORRINMUSIC_SOUNDFONT to a SoundFont file (.sf2/.sf3), then restart KorrinMusic.</translation>
    </message>
    <message>
        <source>オーディオ出力装置を開けないため、音が鳴りません。
サウンドカードがつながっていて、PulseAudio（またはPipeWire）が動いているかを確かめてから、KorrinMusicを起動し直してください。</source>
        <translation>The audio output device cannot be opened, so there is no sound.
Check that a sound card is connected and that PulseAudio (or PipeWire) is running, then restart KorrinMusic.</translation>
    </message>
    <message>
        <source>

編集はこのまま続けられます。</source>
        <translation>

You can go on editing.</translation>
    </message>
    <message>
        <source>

詳細: %1</source>
        <translation>

Details: %1</translation>
    </message>
</context>
<context>
    <name>korrin::WavExportJob</name>
    <message>
        <source>WAVファイルを書き出しています...</source>
        <translation>Writing the WAV file...</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>WAVファイルに書き出す</source>
        <translation>Export as WAV File</translation>
    </message>
</context>
<context>
    <name>korrin::Window2</name>
    <message>
        <source>Copyright © 2026 The KorrinMusic Project</source>
        <translation>Copyright © 2026 The KorrinMusic Project</translation>
    </message>
</context>
<context>
    <name>korrin::ZanMidiWindow</name>
    <message>
        <source>8 = 8分音符</source>
        <translation>8 = eighth note</translation>
    </message>
    <message>
        <source>8 = 16分音符</source>
        <translation>8 = 16th note</translation>
    </message>
    <message>
        <source>8 = 32分音符</source>
        <translation>8 = 32nd note</translation>
    </message>
    <message>
        <source>Standard Midi File</source>
        <translation>Standard Midi File</translation>
    </message>
    <message>
        <source>Standard MIDIファイルを開く</source>
        <translation>Open a Standard MIDI File</translation>
    </message>
    <message>
        <source>読み込み中...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>「%1」を開けませんでした。%2 MiB を超えるファイルは読み込めません。</source>
        <translation>Could not open "%1". Files over %2 MiB cannot be read.</translation>
    </message>
    <message>
        <source>Header情報</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>フォーマット</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>トラック数</source>
        <translation>Tracks</translation>
    </message>
    <message>
        <source>四分音符Ticks</source>
        <translation>Ticks/quarter</translation>
    </message>
    <message>
        <source>トラックデータ</source>
        <translation>Track data</translation>
    </message>
    <message>
        <source>変換中...</source>
        <translation>Converting...</translation>
    </message>
    <message>
        <source>このトラックはノートデータを含んでいません...</source>
        <translation>This track holds no note data...</translation>
    </message>
    <message>
        <source>このファイルは四分音符のTicks数が0のため、音符の長さを計算できません。</source>
        <translation>This file has 0 ticks per quarter note, so note lengths cannot be worked out.</translation>
    </message>
    <message>
        <source>音符の対応が正しくないため、変換できません。</source>
        <translation>The note mapping is not valid, so nothing can be converted.</translation>
    </message>
    <message>
        <source>変換結果が大きすぎるため、音楽文字列は %1 MB で打ち切られています。</source>
        <translation>The result is too large: the music string is cut off at %1 MB.</translation>
    </message>
    <message>
        <source>このトラックには音符がありません。</source>
        <translation>This track has no notes.</translation>
    </message>
    <message>
        <source>音符: %1</source>
        <translation>Notes: %1</translation>
    </message>
    <message>
        <source>CH=%1 には音符がありません。%2</source>
        <translation>CH=%1 has no notes.%2</translation>
    </message>
    <message>
        <source>音符 %1・休符 %2・和音省略 %3・統合 %4・分割 %5・テンポ変更 %6・最大ずれ %7 ms</source>
        <translation>Notes %1 · rests %2 · dropped %3 · merged %4 · split %5 · tempo %6 · shift %7 ms</translation>
    </message>
    <message>
        <source>書いた音符: %1
書いた休符: %2
和音で省いた音符: %3
近すぎて前の音符に統合した音符: %4
長すぎて繰り返しに分けた音符: %5
従ったテンポ変更: %6
音符の始まりの最大のずれ: %7 ms</source>
        <translation>Notes written: %1
Rests written: %2
Chord notes dropped: %3
Notes merged into the one before (too close): %4
Notes split into repeats (too long): %5
Tempo changes followed: %6
Largest shift of a note's start: %7 ms</translation>
    </message>
    <message>
        <source>ファイルが空です。</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>ヘッダー（MThd）が壊れています。</source>
        <translation>The header (MThd) is damaged.</translation>
    </message>
    <message>
        <source>先頭に Standard MIDI File のヘッダー（MThd）がありません。</source>
        <translation>The file does not start with a Standard MIDI File header (MThd).</translation>
    </message>
    <message>
        <source>「%1」は Standard MIDI File として読み込めませんでした。%2</source>
        <translation>"%1" could not be read as a Standard MIDI File. %2</translation>
    </message>
    <message>
        <source>
キャンセルして、エディタの「インポートSMF」で別のファイルを選んでください。</source>
        <translation>
Cancel, and choose another file with "Import SMF" in the editor.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません。</source>
        <translation>The file was not found.</translation>
    </message>
    <message>
        <source>フォルダーはファイルとして開けません。</source>
        <translation>A folder cannot be opened as a file.</translation>
    </message>
    <message>
        <source>ファイルを読む権限がありません。</source>
        <translation>You may not read the file.</translation>
    </message>
    <message>
        <source>ファイルを読み込めません（%1）。</source>
        <translation>The file cannot be read (%1).</translation>
    </message>
    <message>
        <source>「%1」を開けませんでした。%2</source>
        <translation>Could not open "%1". %2</translation>
    </message>
    <message>
        <source>(BPM = %1)</source>
        <translation>(BPM = %1)</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>トラック番号：</source>
        <translation>Track:</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>トラック番号および音符の対応を選択して下さい...</source>
        <translation>Choose the track and the note mapping...</translation>
    </message>
    <message>
        <source>音符の対応：</source>
        <translation>Note mapping:</translation>
    </message>
    <message>
        <source>(BPM=144)</source>
        <translation>(BPM=144)</translation>
    </message>
    <message>
        <source>※音の長さ０の音符がいくつか含まれています...</source>
        <translation>* Some notes have a length of 0...</translation>
    </message>
    <message>
        <source>正確に変換（休符・音程・和音）</source>
        <translation>Faithful (rests, pitch, chords)</translation>
    </message>
    <message>
        <source>選んだトラックとチャンネルを、ファイルのテンポと音色のまま再生します</source>
        <translation>Plays the chosen track and channel with the file's own tempo and instrument</translation>
    </message>
    <message>
        <source>変換した音楽文字列を、エディタと同じ速さと音色で再生します</source>
        <translation>Plays the converted music string at the editor's speed, with its instrument</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>元の曲を再生</source>
        <translation>Play Original</translation>
    </message>
    <message>
        <source>変換後を再生</source>
        <translation>Play Result</translation>
    </message>
</context>
</TS>
