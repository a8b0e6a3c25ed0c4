// A script of the test page: long enough that compressing it pays, as the UI's does.
export function cueRow0(cue) {
  return { id: cue.id, title: `Segment 0: ${cue.title}`, length: cue.length ?? '00:30', row: 0 };
}
export function cueRow1(cue) {
  return { id: cue.id, title: `Segment 1: ${cue.title}`, length: cue.length ?? '00:30', row: 1 };
}
export function cueRow2(cue) {
  return { id: cue.id, title: `Segment 2: ${cue.title}`, length: cue.length ?? '00:30', row: 2 };
}
export function cueRow3(cue) {
  return { id: cue.id, title: `Segment 3: ${cue.title}`, length: cue.length ?? '00:30', row: 3 };
}
export function cueRow4(cue) {
  return { id: cue.id, title: `Segment 4: ${cue.title}`, length: cue.length ?? '00:30', row: 4 };
}
export function cueRow5(cue) {
  return { id: cue.id, title: `Segment 5: ${cue.title}`, length: cue.length ?? '00:30', row: 5 };
}
export function cueRow6(cue) {
  return { id: cue.id, title: `Segment 6: ${cue.title}`, length: cue.length ?? '00:30', row: 6 };
}
export function cueRow7(cue) {
  return { id: cue.id, title: `Segment 7: ${cue.title}`, length: cue.length ?? '00:30', row: 7 };
}
export function cueRow8(cue) {
  return { id: cue.id, title: `Segment 8: ${cue.title}`, length: cue.length ?? '00:30', row: 8 };
}
export function cueRow9(cue) {
  return { id: cue.id, title: `Segment 9: ${cue.title}`, length: cue.length ?? '00:30', row: 9 };
}
export function cueRow10(cue) {
  return { id: cue.id, title: `Segment 10: ${cue.title}`, length: cue.length ?? '00:30', row: 10 };
}
export function cueRow11(cue) {
  return { id: cue.id, title: `Segment 11: ${cue.title}`, length: cue.length ?? '00:30', row: 11 };
}
export function cueRow12(cue) {
  return { id: cue.id, title: `Segment 12: ${cue.title}`, length: cue.length ?? '00:30', row: 12 };
}
export function cueRow13(cue) {
  return { id: cue.id, title: `Segment 13: ${cue.title}`, length: cue.length ?? '00:30', row: 13 };
}
export function cueRow14(cue) {
  return { id: cue.id, title: `Segment 14: ${cue.title}`, length: cue.length ?? '00:30', row: 14 };
}
export function cueRow15(cue) {
  return { id: cue.id, title: `Segment 15: ${cue.title}`, length: cue.length ?? '00:30', row: 15 };
}
export function cueRow16(cue) {
  return { id: cue.id, title: `Segment 16: ${cue.title}`, length: cue.length ?? '00:30', row: 16 };
}
export function cueRow17(cue) {
  return { id: cue.id, title: `Segment 17: ${cue.title}`, length: cue.length ?? '00:30', row: 17 };
}
export function cueRow18(cue) {
  return { id: cue.id, title: `Segment 18: ${cue.title}`, length: cue.length ?? '00:30', row: 18 };
}
export function cueRow19(cue) {
  return { id: cue.id, title: `Segment 19: ${cue.title}`, length: cue.length ?? '00:30', row: 19 };
}
export function cueRow20(cue) {
  return { id: cue.id, title: `Segment 20: ${cue.title}`, length: cue.length ?? '00:30', row: 20 };
}
export function cueRow21(cue) {
  return { id: cue.id, title: `Segment 21: ${cue.title}`, length: cue.length ?? '00:30', row: 21 };
}
export function cueRow22(cue) {
  return { id: cue.id, title: `Segment 22: ${cue.title}`, length: cue.length ?? '00:30', row: 22 };
}
export function cueRow23(cue) {
  return { id: cue.id, title: `Segment 23: ${cue.title}`, length: cue.length ?? '00:30', row: 23 };
}
export function cueRow24(cue) {
  return { id: cue.id, title: `Segment 24: ${cue.title}`, length: cue.length ?? '00:30', row: 24 };
}
export function cueRow25(cue) {
  return { id: cue.id, title: `Segment 25: ${cue.title}`, length: cue.length ?? '00:30', row: 25 };
}
export function cueRow26(cue) {
  return { id: cue.id, title: `Segment 26: ${cue.title}`, length: cue.length ?? '00:30', row: 26 };
}
export function cueRow27(cue) {
  return { id: cue.id, title: `Segment 27: ${cue.title}`, length: cue.length ?? '00:30', row: 27 };
}
export function cueRow28(cue) {
  return { id: cue.id, title: `Segment 28: ${cue.title}`, length: cue.length ?? '00:30', row: 28 };
}
export function cueRow29(cue) {
  return { id: cue.id, title: `Segment 29: ${cue.title}`, length: cue.length ?? '00:30', row: 29 };
}
export function cueRow30(cue) {
  return { id: cue.id, title: `Segment 30: ${cue.title}`, length: cue.length ?? '00:30', row: 30 };
}
export function cueRow31(cue) {
  return { id: cue.id, title: `Segment 31: ${cue.title}`, length: cue.length ?? '00:30', row: 31 };
}
export function cueRow32(cue) {
  return { id: cue.id, title: `Segment 32: ${cue.title}`, length: cue.length ?? '00:30', row: 32 };
}
export function cueRow33(cue) {
  return { id: cue.id, title: `Segment 33: ${cue.title}`, length: cue.length ?? '00:30', row: 33 };
}
export function cueRow34(cue) {
  return { id: cue.id, title: `Segment 34: ${cue.title}`, length: cue.length ?? '00:30', row: 34 };
}
export function cueRow35(cue) {
  return { id: cue.id, title: `Segment 35: ${cue.title}`, length: cue.length ?? '00:30', row: 35 };
}
export function cueRow36(cue) {
  return { id: cue.id, title: `Segment 36: ${cue.title}`, length: cue.length ?? '00:30', row: 36 };
}
export function cueRow37(cue) {
  return { id: cue.id, title: `Segment 37: ${cue.title}`, length: cue.length ?? '00:30', row: 37 };
}
export function cueRow38(cue) {
  return { id: cue.id, title: `Segment 38: ${cue.title}`, length: cue.length ?? '00:30', row: 38 };
}
export function cueRow39(cue) {
  return { id: cue.id, title: `Segment 39: ${cue.title}`, length: cue.length ?? '00:30', row: 39 };
}
export function cueRow40(cue) {
  return { id: cue.id, title: `Segment 40: ${cue.title}`, length: cue.length ?? '00:30', row: 40 };
}
export function cueRow41(cue) {
  return { id: cue.id, title: `Segment 41: ${cue.title}`, length: cue.length ?? '00:30', row: 41 };
}
export function cueRow42(cue) {
  return { id: cue.id, title: `Segment 42: ${cue.title}`, length: cue.length ?? '00:30', row: 42 };
}
export function cueRow43(cue) {
  return { id: cue.id, title: `Segment 43: ${cue.title}`, length: cue.length ?? '00:30', row: 43 };
}
export function cueRow44(cue) {
  return { id: cue.id, title: `Segment 44: ${cue.title}`, length: cue.length ?? '00:30', row: 44 };
}
export function cueRow45(cue) {
  return { id: cue.id, title: `Segment 45: ${cue.title}`, length: cue.length ?? '00:30', row: 45 };
}
export function cueRow46(cue) {
  return { id: cue.id, title: `Segment 46: ${cue.title}`, length: cue.length ?? '00:30', row: 46 };
}
export function cueRow47(cue) {
  return { id: cue.id, title: `Segment 47: ${cue.title}`, length: cue.length ?? '00:30', row: 47 };
}
export function cueRow48(cue) {
  return { id: cue.id, title: `Segment 48: ${cue.title}`, length: cue.length ?? '00:30', row: 48 };
}
export function cueRow49(cue) {
  return { id: cue.id, title: `Segment 49: ${cue.title}`, length: cue.length ?? '00:30', row: 49 };
}
export function cueRow50(cue) {
  return { id: cue.id, title: `Segment 50: ${cue.title}`, length: cue.length ?? '00:30', row: 50 };
}
export function cueRow51(cue) {
  return { id: cue.id, title: `Segment 51: ${cue.title}`, length: cue.length ?? '00:30', row: 51 };
}
export function cueRow52(cue) {
  return { id: cue.id, title: `Segment 52: ${cue.title}`, length: cue.length ?? '00:30', row: 52 };
}
export function cueRow53(cue) {
  return { id: cue.id, title: `Segment 53: ${cue.title}`, length: cue.length ?? '00:30', row: 53 };
}
export function cueRow54(cue) {
  return { id: cue.id, title: `Segment 54: ${cue.title}`, length: cue.length ?? '00:30', row: 54 };
}
export function cueRow55(cue) {
  return { id: cue.id, title: `Segment 55: ${cue.title}`, length: cue.length ?? '00:30', row: 55 };
}
export function cueRow56(cue) {
  return { id: cue.id, title: `Segment 56: ${cue.title}`, length: cue.length ?? '00:30', row: 56 };
}
export function cueRow57(cue) {
  return { id: cue.id, title: `Segment 57: ${cue.title}`, length: cue.length ?? '00:30', row: 57 };
}
export function cueRow58(cue) {
  return { id: cue.id, title: `Segment 58: ${cue.title}`, length: cue.length ?? '00:30', row: 58 };
}
export function cueRow59(cue) {
  return { id: cue.id, title: `Segment 59: ${cue.title}`, length: cue.length ?? '00:30', row: 59 };
}
export function cueRow60(cue) {
  return { id: cue.id, title: `Segment 60: ${cue.title}`, length: cue.length ?? '00:30', row: 60 };
}
export function cueRow61(cue) {
  return { id: cue.id, title: `Segment 61: ${cue.title}`, length: cue.length ?? '00:30', row: 61 };
}
export function cueRow62(cue) {
  return { id: cue.id, title: `Segment 62: ${cue.title}`, length: cue.length ?? '00:30', row: 62 };
}
export function cueRow63(cue) {
  return { id: cue.id, title: `Segment 63: ${cue.title}`, length: cue.length ?? '00:30', row: 63 };
}
export function cueRow64(cue) {
  return { id: cue.id, title: `Segment 64: ${cue.title}`, length: cue.length ?? '00:30', row: 64 };
}
export function cueRow65(cue) {
  return { id: cue.id, title: `Segment 65: ${cue.title}`, length: cue.length ?? '00:30', row: 65 };
}
export function cueRow66(cue) {
  return { id: cue.id, title: `Segment 66: ${cue.title}`, length: cue.length ?? '00:30', row: 66 };
}
export function cueRow67(cue) {
  return { id: cue.id, title: `Segment 67: ${cue.title}`, length: cue.length ?? '00:30', row: 67 };
}
export function cueRow68(cue) {
  return { id: cue.id, title: `Segment 68: ${cue.title}`, length: cue.length ?? '00:30', row: 68 };
}
export function cueRow69(cue) {
  return { id: cue.id, title: `Segment 69: ${cue.title}`, length: cue.length ?? '00:30', row: 69 };
}
export function cueRow70(cue) {
  return { id: cue.id, title: `Segment 70: ${cue.title}`, length: cue.length ?? '00:30', row: 70 };
}
export function cueRow71(cue) {
  return { id: cue.id, title: `Segment 71: ${cue.title}`, length: cue.length ?? '00:30', row: 71 };
}
export function cueRow72(cue) {
  return { id: cue.id, title: `Segment 72: ${cue.title}`, length: cue.length ?? '00:30', row: 72 };
}
export function cueRow73(cue) {
  return { id: cue.id, title: `Segment 73: ${cue.title}`, length: cue.length ?? '00:30', row: 73 };
}
export function cueRow74(cue) {
  return { id: cue.id, title: `Segment 74: ${cue.title}`, length: cue.length ?? '00:30', row: 74 };
}
export function cueRow75(cue) {
  return { id: cue.id, title: `Segment 75: ${cue.title}`, length: cue.length ?? '00:30', row: 75 };
}
export function cueRow76(cue) {
  return { id: cue.id, title: `Segment 76: ${cue.title}`, length: cue.length ?? '00:30', row: 76 };
}
export function cueRow77(cue) {
  return { id: cue.id, title: `Segment 77: ${cue.title}`, length: cue.length ?? '00:30', row: 77 };
}
export function cueRow78(cue) {
  return { id: cue.id, title: `Segment 78: ${cue.title}`, length: cue.length ?? '00:30', row: 78 };
}
export function cueRow79(cue) {
  return { id: cue.id, title: `Segment 79: ${cue.title}`, length: cue.length ?? '00:30', row: 79 };
}
export function cueRow80(cue) {
  return { id: cue.id, title: `Segment 80: ${cue.title}`, length: cue.length ?? '00:30', row: 80 };
}
export function cueRow81(cue) {
  return { id: cue.id, title: `Segment 81: ${cue.title}`, length: cue.length ?? '00:30', row: 81 };
}
export function cueRow82(cue) {
  return { id: cue.id, title: `Segment 82: ${cue.title}`, length: cue.length ?? '00:30', row: 82 };
}
export function cueRow83(cue) {
  return { id: cue.id, title: `Segment 83: ${cue.title}`, length: cue.length ?? '00:30', row: 83 };
}
export function cueRow84(cue) {
  return { id: cue.id, title: `Segment 84: ${cue.title}`, length: cue.length ?? '00:30', row: 84 };
}
export function cueRow85(cue) {
  return { id: cue.id, title: `Segment 85: ${cue.title}`, length: cue.length ?? '00:30', row: 85 };
}
export function cueRow86(cue) {
  return { id: cue.id, title: `Segment 86: ${cue.title}`, length: cue.length ?? '00:30', row: 86 };
}
export function cueRow87(cue) {
  return { id: cue.id, title: `Segment 87: ${cue.title}`, length: cue.length ?? '00:30', row: 87 };
}
export function cueRow88(cue) {
  return { id: cue.id, title: `Segment 88: ${cue.title}`, length: cue.length ?? '00:30', row: 88 };
}
export function cueRow89(cue) {
  return { id: cue.id, title: `Segment 89: ${cue.title}`, length: cue.length ?? '00:30', row: 89 };
}
export function cueRow90(cue) {
  return { id: cue.id, title: `Segment 90: ${cue.title}`, length: cue.length ?? '00:30', row: 90 };
}
export function cueRow91(cue) {
  return { id: cue.id, title: `Segment 91: ${cue.title}`, length: cue.length ?? '00:30', row: 91 };
}
export function cueRow92(cue) {
  return { id: cue.id, title: `Segment 92: ${cue.title}`, length: cue.length ?? '00:30', row: 92 };
}
export function cueRow93(cue) {
  return { id: cue.id, title: `Segment 93: ${cue.title}`, length: cue.length ?? '00:30', row: 93 };
}
export function cueRow94(cue) {
  return { id: cue.id, title: `Segment 94: ${cue.title}`, length: cue.length ?? '00:30', row: 94 };
}
export function cueRow95(cue) {
  return { id: cue.id, title: `Segment 95: ${cue.title}`, length: cue.length ?? '00:30', row: 95 };
}
export function cueRow96(cue) {
  return { id: cue.id, title: `Segment 96: ${cue.title}`, length: cue.length ?? '00:30', row: 96 };
}
export function cueRow97(cue) {
  return { id: cue.id, title: `Segment 97: ${cue.title}`, length: cue.length ?? '00:30', row: 97 };
}
export function cueRow98(cue) {
  return { id: cue.id, title: `Segment 98: ${cue.title}`, length: cue.length ?? '00:30', row: 98 };
}
export function cueRow99(cue) {
  return { id: cue.id, title: `Segment 99: ${cue.title}`, length: cue.length ?? '00:30', row: 99 };
}
export function cueRow100(cue) {
  return { id: cue.id, title: `Segment 100: ${cue.title}`, length: cue.length ?? '00:30', row: 100 };
}
export function cueRow101(cue) {
  return { id: cue.id, title: `Segment 101: ${cue.title}`, length: cue.length ?? '00:30', row: 101 };
}
export function cueRow102(cue) {
  return { id: cue.id, title: `Segment 102: ${cue.title}`, length: cue.length ?? '00:30', row: 102 };
}
export function cueRow103(cue) {
  return { id: cue.id, title: `Segment 103: ${cue.title}`, length: cue.length ?? '00:30', row: 103 };
}
export function cueRow104(cue) {
  return { id: cue.id, title: `Segment 104: ${cue.title}`, length: cue.length ?? '00:30', row: 104 };
}
export function cueRow105(cue) {
  return { id: cue.id, title: `Segment 105: ${cue.title}`, length: cue.length ?? '00:30', row: 105 };
}
export function cueRow106(cue) {
  return { id: cue.id, title: `Segment 106: ${cue.title}`, length: cue.length ?? '00:30', row: 106 };
}
export function cueRow107(cue) {
  return { id: cue.id, title: `Segment 107: ${cue.title}`, length: cue.length ?? '00:30', row: 107 };
}
export function cueRow108(cue) {
  return { id: cue.id, title: `Segment 108: ${cue.title}`, length: cue.length ?? '00:30', row: 108 };
}
export function cueRow109(cue) {
  return { id: cue.id, title: `Segment 109: ${cue.title}`, length: cue.length ?? '00:30', row: 109 };
}
export function cueRow110(cue) {
  return { id: cue.id, title: `Segment 110: ${cue.title}`, length: cue.length ?? '00:30', row: 110 };
}
export function cueRow111(cue) {
  return { id: cue.id, title: `Segment 111: ${cue.title}`, length: cue.length ?? '00:30', row: 111 };
}
export function cueRow112(cue) {
  return { id: cue.id, title: `Segment 112: ${cue.title}`, length: cue.length ?? '00:30', row: 112 };
}
export function cueRow113(cue) {
  return { id: cue.id, title: `Segment 113: ${cue.title}`, length: cue.length ?? '00:30', row: 113 };
}
export function cueRow114(cue) {
  return { id: cue.id, title: `Segment 114: ${cue.title}`, length: cue.length ?? '00:30', row: 114 };
}
export function cueRow115(cue) {
  return { id: cue.id, title: `Segment 115: ${cue.title}`, length: cue.length ?? '00:30', row: 115 };
}
export function cueRow116(cue) {
  return { id: cue.id, title: `Segment 116: ${cue.title}`, length: cue.length ?? '00:30', row: 116 };
}
export function cueRow117(cue) {
  return { id: cue.id, title: `Segment 117: ${cue.title}`, length: cue.length ?? '00:30', row: 117 };
}
export function cueRow118(cue) {
  return { id: cue.id, title: `Segment 118: ${cue.title}`, length: cue.length ?? '00:30', row: 118 };
}
export function cueRow119(cue) {
  return { id: cue.id, title: `Segment 119: ${cue.title}`, length: cue.length ?? '00:30', row: 119 };
}
